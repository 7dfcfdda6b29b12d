// SPDX-License-Identifier: MIT
// mul_long in limbs of eight digits: keeps the contract of its entry in
// cpu::forms. The column sums are given apart, so that a form of them for
// another instruction set can share the rest.
#pragma once

#include <cstdint>
#include <type_traits>

namespace fast::limbs {

// A limb of eight digits, below 2^32, in a word the machine multiplies
// well: on a 64-bit machine 64 bits (the product of the low halves), on a
// 32-bit one 32 bits, whose products of 64 bits it makes in one step.
using limb = std::conditional_t<(sizeof(void*) > 4), std::uint64_t, std::uint32_t>;
inline constexpr std::int32_t limb_digits = 8;
// The longest factor, 2048 digits, in limbs.
inline constexpr std::int32_t max_limbs = 256;
// The columns of a product, with room for a form that sets them a block of
// up to sixteen at a time.
inline constexpr std::int32_t column_room = 2 * max_limbs + 16;

// cols[c] := the sum of a[i] * b[j] over i + j = c, for c < na + nb - 1,
// every limb below 2^32 (and so each product below 2^64), the sums modulo
// 2^64; cols[0..na + nb - 1) hold 0 before. cols has room for
// column_room columns, and those from na + nb - 1 on may be set to 0.
using column_sums = void (*)(std::uint64_t* cols, const limb* a, std::int32_t na, const limb* b, std::int32_t nb);

// The column sums of the schoolbook product, row by row, in plain 64-bit
// arithmetic.
void schoolbook_rows(std::uint64_t* cols, const limb* a, std::int32_t na, const limb* b, std::int32_t nb);

// The length both factors of na and nb limbs are padded to for Karatsuba's
// split (a multiple of 32, at least both), or 0 when the rows are
// cheaper: for factors shorter than 60 limbs or far from square.
std::int32_t split_length(std::int32_t na, std::int32_t nb);

// cols[0..2n) := the column sums of a[0..n) times b[0..n) through
// Karatsuba's split down to products of 16 to 31 limbs, for an n that
// split_length gives.
void split_columns(std::uint64_t* cols, const limb* a, const limb* b, std::int32_t n);

// limbs[j] := the limb of the digits x[8j .. 8j + 8) (fewer in the top
// limb), the least significant first; returns the number of limbs, or -1
// when an element is no digit.
using limbs_of_digits = std::int32_t (*)(limb* limbs, const std::int32_t* x, std::int32_t n);

// The limbs of the digits one by one.
std::int32_t to_limbs(limb* limbs, const std::int32_t* x, std::int32_t n);

// out[0..8 count) := the digits of limbs[0..count), each below 10^8, the
// least significant first.
using digits_of_limbs = void (*)(std::int32_t* out, const std::uint64_t* limbs, std::int32_t count);

// The digits of the limbs one by one.
void limb_digits_of(std::int32_t* out, const std::uint64_t* limbs, std::int32_t count);

// mul_long_digits with the limbs of limbs_of, the column sums of sums and
// the digits of digits_of.
std::int32_t product_digits(std::int32_t* out, const std::int32_t* a, std::int32_t na, const std::int32_t* b,
                            std::int32_t nb, limbs_of_digits limbs_of, column_sums sums, digits_of_limbs digits_of);

// mul_long_digits with the plain column sums.
std::int32_t mul_long_digits(std::int32_t* out, const std::int32_t* a, std::int32_t na, const std::int32_t* b,
                             std::int32_t nb);

}  // namespace fast::limbs
