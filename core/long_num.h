// A long decimal number: element 0 counts the elements in use, elements 1
// upwards hold one decimal digit each, least significant first. Leading zeros
// stay. Only the top element may exceed 9 (a final carry kept whole); it is
// written in full, so the text is always the exact value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text_file.h"

// Cap is the number of elements the long number has room for.
template <std::int32_t Cap>
struct long_num {
    static_assert(Cap >= 1);
    static constexpr std::int32_t cap = Cap;
    std::int32_t d[static_cast<std::size_t>(Cap) + 1];
};

// The elementary loops, on element arrays: x[0] is the count, x[1..cap] the
// room. The templates below are the interface the tools use.
namespace long_ops {

// x[0..cap] := 0.
void clear(std::int32_t* x, std::int32_t cap);
// x[2..n+1] := x[1..n], x[1] := digit, n := n + 1; false, x unchanged, when n = cap.
bool push_digit(std::int32_t* x, std::int32_t cap, std::int32_t digit);
// push_digit of every digit read from f until stop(f); ends the tool with 201 when one does not fit.
void read_digits(std::int32_t* x, std::int32_t cap, text_file& f, bool (*stop)(text_file&));
// dst := src * k with carry, in 64-bit steps; false when the product needs more than dst_cap elements.
bool mul_small(std::int32_t* dst, std::int32_t dst_cap, const std::int32_t* src, std::int64_t k);
// The longest factor mul_long takes, in digits.
inline constexpr std::int32_t mul_long_max = 2048;
// dst := a * b for factors of digits, with the count the row-by-row schoolbook gives; false when dst has no room.
bool mul_long(std::int32_t* dst, std::int32_t dst_cap, const std::int32_t* a, const std::int32_t* b);
// dst[0..n] := src[0..n].
void copy(std::int32_t* dst, const std::int32_t* src);
// write_int of x[n], ..., x[1], each a statement with its check.
void write(text_file& f, const std::int32_t* x);
// True when x[1..n] are all 0.
bool is_zero(const std::int32_t* x);
// "-" as a statement of its own when negative and x is not zero, then write.
void write_signed(text_file& f, const std::int32_t* x, bool negative);
// dst := a + b with carry over the longer count (elements past a capacity read as 0); false when the carry has no room.
bool add(std::int32_t* dst, std::int32_t dst_cap, const std::int32_t* a, std::int32_t a_cap,
         const std::int32_t* b, std::int32_t b_cap);

}  // namespace long_ops

// Sets every element, the count included, to 0.
template <std::int32_t C>
void clear_long(long_num<C>& x) { long_ops::clear(x.d, C); }

// Makes digit the new least significant digit; false, with x unchanged,
// when x has no room for one more.
template <std::int32_t C>
bool push_digit(long_num<C>& x, std::int32_t digit) { return long_ops::push_digit(x.d, C, digit); }

// Reads f until stop(f) holds and pushes every decimal digit read; each test
// and each read is a statement with its check. A digit that does not fit
// ends the tool with capacity_failure.
template <std::int32_t C>
void read_digits(long_num<C>& x, text_file& f, bool (*stop)(text_file&)) {
    long_ops::read_digits(x.d, C, f, stop);
}

// dst := src times k, each step in 64-bit arithmetic, for |k| up to 2^31.
// A final carry is appended whole when it fits a 32-bit element, and is
// otherwise split off digit by digit until its rest does. False when dst has
// no room for the product; dst then holds no meaningful value.
template <std::int32_t D, std::int32_t S>
bool mul_small(long_num<D>& dst, const long_num<S>& src, std::int64_t k) {
    return long_ops::mul_small(dst.d, D, src.d, k);
}

// dst := a times b, for factors whose elements are all digits 0 to 9. The
// count is that of a sum of shifted rows, one row per digit of b: one
// element less than the two counts together, or the full count when the
// product needs it (the product padded with zeros to count(a) + count(b) - 1
// digits); 0 when b is empty. False, with dst of no meaningful value, when
// dst has no room or an element is no digit. Elements above the count stay.
template <std::int32_t D, std::int32_t A, std::int32_t B>
bool mul_long(long_num<D>& dst, const long_num<A>& a, const long_num<B>& b) {
    static_assert(A <= long_ops::mul_long_max && B <= long_ops::mul_long_max, "factors too long");
    return long_ops::mul_long(dst.d, D, a.d, b.d);
}

// dst gets src's count and its elements 1 to count; those above stay.
template <std::int32_t D, std::int32_t S>
void copy_long(long_num<D>& dst, const long_num<S>& src) {
    static_assert(D >= S, "the copy must fit");
    long_ops::copy(dst.d, src.d);
}

// Writes the elements from the top down, each in full and each a write
// statement of its own with its check; nothing between them.
template <std::int32_t C>
void write_long(text_file& f, const long_num<C>& x) { long_ops::write(f, x.d); }

// dst := a + b, digit by digit with a carry, over the longer of the two
// counts; a shorter number adds its elements above its count, which must be
// 0 (as they are in a number only zeroed and then filled). A final carry
// becomes one more element. dst may be a or b. False when dst has no room.
template <std::int32_t D, std::int32_t A, std::int32_t B>
bool add_long(long_num<D>& dst, const long_num<A>& a, const long_num<B>& b) {
    return long_ops::add(dst.d, D, a.d, A, b.d, B);
}

// write_long with a minus sign in front, written as a statement of its own,
// when negative is set and x is not zero.
template <std::int32_t C>
void write_signed_long(text_file& f, const long_num<C>& x, bool negative) {
    long_ops::write_signed(f, x.d, negative);
}

// True when every element in use is 0 (the empty number included).
template <std::int32_t C>
bool is_zero(const long_num<C>& x) { return long_ops::is_zero(x.d); }
