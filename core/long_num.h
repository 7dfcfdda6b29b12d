// SPDX-License-Identifier: MIT
// A long decimal number: element 0 counts the elements in use, elements 1
// upwards hold one decimal digit each, least significant first. Leading zeros
// stay. Only the top element may exceed 9 (a final carry kept whole); it is
// written in full, so the text is always the exact value.
//
// The arithmetic works in memory only; reading and writing a long number
// through a text file is in long_text.h.
#pragma once

#include <cstddef>
#include <cstdint>

// Cap is the number of elements the long number has room for.
template <std::int32_t Cap>
struct long_num {
    static_assert(Cap >= 1);
    std::int32_t d[static_cast<std::size_t>(Cap) + 1];
};

// The elementary loops, on element arrays: x[0] is the count, x[1..cap] the
// room, and the count is 0 to cap. Each contract here is the contract of the
// operation of the same name below, which the tools call on long_num.
namespace long_ops {

// x[0..cap] := 0, the count included.
void clear(std::int32_t* x, std::int32_t cap);

// x[0] := 0: the empty number; the elements above stay as they are. Enough
// for a number that is then only read into (read_digits) and multiplied
// (mul_long), which look at no element above the count; add needs clear.
void empty(std::int32_t* x);

// Makes digit the new least significant element: x[2..n+1] := x[1..n],
// x[1] := digit, n := n + 1. False, with x unchanged, when n = cap.
bool push_digit(std::int32_t* x, std::int32_t cap, std::int32_t digit);

// dst := src times k; src and dst may be one array. Each step takes
// t := element * k + carry in 64-bit arithmetic and keeps its last digit, so
// for a k from 0 to 2^31 (the tools pass a multiplier's absolute value) and
// a src whose elements are digits below a top element of any non-negative
// 32-bit value, the elements of dst below its top are digits and the text
// written is the exact product. The final carry is appended whole when it
// fits a 32-bit element, and is otherwise split off digit by digit until its
// rest does. dst's count is src's, plus the elements the carry takes. False
// when dst has no room for them (dst then holds no meaningful value).
// A negative k gives elements from -9 to 0 and appends no carry; no tool
// passes one.
bool mul_small(std::int32_t* dst, std::int32_t dst_cap, const std::int32_t* src, std::int64_t k);

// The longest factor mul_long takes, in digits: twice the longest a tool
// has, and the bound its forms are built for (a column of the product sums
// at most this many products).
inline constexpr std::int32_t mul_long_max = 2048;

// dst := a times b, for factors whose elements are all digits 0 to 9. The
// count is that of a sum of shifted rows, one row per digit of b: one
// element less than the two counts together, or both counts together when
// the product needs them (the product padded with zeros to that many
// digits); 0 when b is empty, whatever a holds. False, with dst of no
// meaningful value, in three cases: a factor has more than mul_long_max
// elements, an element of a factor is no digit 0 to 9, or dst has no room
// for the count. Elements of dst above the count stay.
bool mul_long(std::int32_t* dst, std::int32_t dst_cap, const std::int32_t* a, const std::int32_t* b);

// dst gets src's count and its elements 1 to count; those above stay.
void copy(std::int32_t* dst, const std::int32_t* src);

// dst := a + b, element by element with a decimal carry over the longer of
// the two counts; a shorter number adds its elements above its count (read
// as 0 past its capacity), which must be 0, as they are in a number only
// zeroed and then filled. A final carry becomes one more element. dst may be
// a or b. False when dst has no room for the count or the carry.
bool add(std::int32_t* dst, std::int32_t dst_cap, const std::int32_t* a, std::int32_t a_cap,
         const std::int32_t* b, std::int32_t b_cap);

// True when every element in use is 0 (the empty number included).
bool is_zero(const std::int32_t* x);

// A running product: the value in limbs of eight decimal digits (two
// quads of text each), limb[0] the least significant, each below 10^8,
// used of them in use (at least 1, the
// top one not 0 unless the value is 0), and beside it the count of
// elements the same value would have in the element form after the same
// steps of mul_small, which is what the capacity rules are about.
inline constexpr std::uint32_t run_limb_base = 100000000;
inline constexpr std::int32_t run_limb_digits = 8;

// The limbs a running product of cap elements needs: its text is at most
// cap - 1 digits below a top element of at most 10, and one more step
// multiplies it by at most 2^31 (10 digits more) before the count is known.
constexpr std::int32_t run_limbs_for(std::int32_t cap) { return (cap + 19) / run_limb_digits + 2; }

struct run_parts {
    std::int32_t* count;  // the element form's count
    std::int32_t* used;   // limbs in use
    std::uint32_t* limb;
};

// The value 1, of one element.
void run_start(run_parts x);

// The running product times k, for a k from 0 to 2^31 (a multiplier's
// absolute value), in place; the count becomes the one mul_small gives the
// element form: each element below the top one digit, the final carry
// appended whole when it is at most 2147483647 and otherwise split off
// digit by digit until its rest is. False when that count exceeds cap (the
// value is then of no meaningful value, and so is every later step).
bool run_mul(run_parts x, std::int32_t cap, std::int64_t k);

// limb[0..used) := limb[0..used) * k, each limb below 10^8 before and
// after, for a k from 0 to 2^31; returns the carry out of the top limb
// (below 2^31 + 2).
std::uint32_t limbs_times(std::uint32_t* limb, std::int32_t used, std::uint32_t k);

}  // namespace long_ops

// The operations the tools call, each the loop of the same name above on a
// long_num and its capacity.

template <std::int32_t C>
void clear_long(long_num<C>& x) { long_ops::clear(x.d, C); }

template <std::int32_t C>
void empty_long(long_num<C>& x) { long_ops::empty(x.d); }

template <std::int32_t C>
bool push_digit(long_num<C>& x, std::int32_t digit) { return long_ops::push_digit(x.d, C, digit); }

template <std::int32_t D, std::int32_t S>
bool mul_small(long_num<D>& dst, const long_num<S>& src, std::int64_t k) {
    return long_ops::mul_small(dst.d, D, src.d, k);
}

template <std::int32_t D, std::int32_t A, std::int32_t B>
bool mul_long(long_num<D>& dst, const long_num<A>& a, const long_num<B>& b) {
    static_assert(A <= long_ops::mul_long_max && B <= long_ops::mul_long_max, "factors too long");
    return long_ops::mul_long(dst.d, D, a.d, b.d);
}

template <std::int32_t D, std::int32_t S>
void copy_long(long_num<D>& dst, const long_num<S>& src) {
    static_assert(D >= S, "the copy must fit");
    long_ops::copy(dst.d, src.d);
}

template <std::int32_t D, std::int32_t A, std::int32_t B>
bool add_long(long_num<D>& dst, const long_num<A>& a, const long_num<B>& b) {
    return long_ops::add(dst.d, D, a.d, A, b.d, B);
}

template <std::int32_t C>
bool is_zero(const long_num<C>& x) { return long_ops::is_zero(x.d); }

// A long number kept for a long run of multiplications by small factors (a
// running power, a running factorial): limbs of eight digits multiplied in
// place, turned into text only when written, with the capacity rules of a
// long_num<Cap> and mul_small on it: the element count is that of the
// element form after the same steps, and a step fails exactly where
// mul_small would.
template <std::int32_t Cap>
struct long_run {
    static_assert(Cap >= 1);
    std::int32_t count;
    std::int32_t used;
    std::uint32_t limb[static_cast<std::size_t>(long_ops::run_limbs_for(Cap))];
};

template <std::int32_t C>
long_ops::run_parts run_parts_of(long_run<C>& x) { return {&x.count, &x.used, x.limb}; }

template <std::int32_t C>
void start_run(long_run<C>& x) { long_ops::run_start(run_parts_of(x)); }

// x := x times k, as mul_small(x, x, k) on the element form of capacity C.
template <std::int32_t C>
bool run_mul(long_run<C>& x, std::int64_t k) { return long_ops::run_mul(run_parts_of(x), C, k); }

template <std::int32_t C>
bool is_zero(const long_run<C>& x) { return x.used == 1 && x.limb[0] == 0; }
