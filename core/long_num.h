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

}  // namespace long_ops

// The operations the tools call, each the loop of the same name above on a
// long_num and its capacity.

template <std::int32_t C>
void clear_long(long_num<C>& x) { long_ops::clear(x.d, C); }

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
