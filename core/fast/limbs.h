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

// cols[c] := the sum of a[i] * b[j] over i + j = c, for c < na + nb - 1,
// every limb below 2^32 (and so each product below 2^64), the sums modulo
// 2^64; cols[0..na + nb - 1) hold 0 before.
using column_sums = void (*)(std::uint64_t* cols, const limb* a, std::int32_t na, const limb* b, std::int32_t nb);

// The column sums of the schoolbook product, row by row, in plain 64-bit
// arithmetic.
void schoolbook_rows(std::uint64_t* cols, const limb* a, std::int32_t na, const limb* b, std::int32_t nb);

// mul_long_digits with the column sums of sums.
std::int32_t product_digits(std::int32_t* out, const std::int32_t* a, std::int32_t na, const std::int32_t* b,
                            std::int32_t nb, column_sums sums);

// mul_long_digits with the plain column sums.
std::int32_t mul_long_digits(std::int32_t* out, const std::int32_t* a, std::int32_t na, const std::int32_t* b,
                             std::int32_t nb);

}  // namespace fast::limbs
