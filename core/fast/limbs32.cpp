// SPDX-License-Identifier: MIT
// limbs_times without a 64-bit division, in one of three ways by the size
// of k: for k up to 42 every step fits 32 bits; up to 10995 it fits 40,
// and the quotient by 10^8 is that of t >> 8 by 390625; above, the quotient
// comes from one 32-bit multiply of the step's top 32 bits by a reciprocal,
// set right by at most two subtractions of 10^8 from the remainder, which
// fits 32 bits.
//
// Speeds: the running power of bigpow and the running factorial of
// permcount. Runs on the 32-bit builds but the portable one (i686 with and
// without SSE2, 32-bit Windows), where the plain loop's t / 10^8 is a
// library call of a few dozen instructions. Earns (bench/run, callgrind,
// i686 with the plain loops; the counts without it are those of the same
// build with the portable forms alone, whose other forms these jobs hardly
// use):
//   bigpow_2_3321   6.72 M against 15.3 M
//   permcount_450   1.40 M against 2.43 M
// and each way below the general one (i686, with it and with the way
// above it in its place):
//   up to 42        bigpow_2_3321 6.72 M against 7.99 M
//   up to 10995     permcount_450 1.40 M against 1.49 M: 6 %, kept for
//                   permcount's target of 0.04 of bc's instructions (0.037
//                   with it, 0.0396 without, bc 37.6 M)
// Bounds: below at each constant.
#include "limbs32.h"

namespace fast::limbs32 {

namespace {

constexpr std::uint32_t base = 100000000;
// floor(2^58 / 10^8) = 2882303761, below 2^32: 1 / 10^8 in 58 fractional
// bits, 0.52 short of the exact value.
constexpr std::uint32_t reciprocal = static_cast<std::uint32_t>((std::uint64_t{1} << 58) / base);

// The largest k whose steps fit 32 bits: with a carry of at most k (true
// at the start, and then t <= (10^8 - 1) * k + k = 10^8 * k gives a
// quotient of at most k again), t stays at most 42 * 10^8 < 2^32.
constexpr std::uint32_t small_k_max = 42;

// The steps for k up to small_k_max, in 32-bit words alone: the quotient by
// 10^8 is one multiply by a reciprocal, which the compiler makes exact.
std::uint32_t small_times(std::uint32_t* limb, std::int32_t used, std::uint32_t k) {
    std::uint32_t carry = 0;
    for (std::int32_t i = 0; i < used; ++i) {
        std::uint32_t t = limb[i] * k + carry;
        carry = t / base;
        limb[i] = t - carry * base;
    }
    return carry;
}

// The largest k whose steps stay below 2^40: with a carry of at most k, t
// stays at most 10^8 * k, and 10^8 * 10995 < 2^40.
constexpr std::uint32_t medium_k_max = 10995;

// The steps for k up to medium_k_max: 10^8 is 2^8 * 390625, so the
// quotient is that of t >> 8, which fits a word, by 390625, one multiply
// by a reciprocal that the compiler makes exact; the remainder, below
// 10^8, is the low word's.
std::uint32_t medium_times(std::uint32_t* limb, std::int32_t used, std::uint32_t k) {
    std::uint32_t carry = 0;
    for (std::int32_t i = 0; i < used; ++i) {
        std::uint64_t t = std::uint64_t{limb[i]} * k + carry;
        carry = static_cast<std::uint32_t>(t >> 8) / (base >> 8);
        limb[i] = static_cast<std::uint32_t>(t) - carry * base;
    }
    return carry;
}

}  // namespace

// Each step t := limb * k + carry stays below (10^8 - 1) * 2^31 + 2^31 + 2
// < 0.75 * 2^58, so x := t >> 26 fits a word (below 0.75 * 2^32), and the
// quotient, below 2^31 + 2, does too. q := x * reciprocal >> 32 falls short
// of t / 10^8 by less than 0.68 for the 26 bits dropped plus 0.75 * 0.52
// for the reciprocal's cut-off, and so, floored, by at most 2: the
// remainder t - q * 10^8 is below 3 * 10^8 < 2^32, and its low 32 bits are
// the whole of it.
std::uint32_t limbs_times(std::uint32_t* limb, std::int32_t used, std::uint32_t k) {
    if (k <= small_k_max) return small_times(limb, used, k);
    if (k <= medium_k_max) return medium_times(limb, used, k);
    std::uint32_t carry = 0;
    for (std::int32_t i = 0; i < used; ++i) {
        std::uint64_t t = std::uint64_t{limb[i]} * k + carry;
        std::uint32_t x = static_cast<std::uint32_t>(t >> 26);
        std::uint32_t q = static_cast<std::uint32_t>((std::uint64_t{x} * reciprocal) >> 32);
        std::uint32_t r = static_cast<std::uint32_t>(t) - q * base;
        while (r >= base) {
            r -= base;
            ++q;
        }
        limb[i] = r;
        carry = q;
    }
    return carry;
}

}  // namespace fast::limbs32
