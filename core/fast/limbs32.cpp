// SPDX-License-Identifier: MIT
// limbs_times without a 64-bit division: the quotient of each step by 10^9
// from one 32-bit multiply of the step's top 32 bits by a reciprocal, then
// set right by at most three subtractions of 10^9 from the remainder, which
// fits 32 bits.
//
// Speeds: the running power of bigpow and the running factorial of
// permcount. Runs on the 32-bit builds but the portable one (i686 with and
// without SSE2, 32-bit Windows), where the plain loop's t / 10^9 is a
// library call of a few dozen instructions. Earns (bench/run, callgrind,
// i686; the counts without it are those with the plain loop):
//   bigpow_2_3321   see BENCHMARKS.md
// Bounds: below at each constant.
#include "limbs32.h"

namespace fast::limbs32 {

namespace {

constexpr std::uint32_t base = 1000000000;
// floor(2^62 / 10^9) - 2^32: the reciprocal of 10^9 in 32 fractional bits
// past 2^30, its part above 2^32 taken as the value itself.
constexpr std::uint32_t reciprocal_low = static_cast<std::uint32_t>((std::uint64_t{1} << 62) / base - (std::uint64_t{1} << 32));

}  // namespace

// Each step t := limb * k + carry stays below 10^9 * 2^31 + 2^31 + 2 < 2^61,
// so its top 32 bits x := t >> 30 fit a word, and the quotient, below
// 2^31 + 2, does too. q := x * floor(2^62 / 10^9) >> 32 falls short of
// t / 10^9 by less than 3 (less than 1 for the 30 bits dropped, 1 for the
// reciprocal's cut-off, 1 for the floor), so the remainder t - q * 10^9 is
// below 4 * 10^9 < 2^32 and its low 32 bits are the whole of it.
std::uint32_t limbs_times(std::uint32_t* limb, std::int32_t used, std::uint32_t k) {
    std::uint32_t carry = 0;
    for (std::int32_t i = 0; i < used; ++i) {
        std::uint64_t t = std::uint64_t{limb[i]} * k + carry;
        std::uint32_t x = static_cast<std::uint32_t>(t >> 30);
        std::uint32_t q = x + static_cast<std::uint32_t>((std::uint64_t{x} * reciprocal_low) >> 32);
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
