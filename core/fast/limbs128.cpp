// SPDX-License-Identifier: MIT
// mul_long with its factors in limbs of sixteen digits: each product of two
// limbs, made in one 64 x 64 -> 128-bit multiply, stands for 256 products
// of digits, and a 1000-digit factor is 63 limbs (3969 products where
// eight-digit limbs take 15625). The products are summed in 128-bit
// columns, each column carried into limbs below 10^16 with one multiply by
// a reciprocal, and the limbs split into digits by quads. The digits go
// into limbs sixteen at a time in SSE2 registers.
//
// Speeds: bigprod. Runs on x86-64 (the sse2 set; SSE2 is part of the
// machine there). Earns (bench/run, callgrind instructions of the whole
// process, x86-64, with this form and with the SSE2 column sums of
// eight-digit limbs in its place):
//   bigprod_1000  0.160 M against 0.201 M
//   bigprod_500   0.132 M against 0.146 M
// Karatsuba's split, one level from 32 limbs, saved nothing here (0.1672 M
// with it against 0.1670 M without, bigprod_1000).
// Bounds: at each constant below.
#include "limbs128.h"

#include <emmintrin.h>

#include <cstddef>

#include "digit_pairs.h"
#include "sse2_digits.h"

namespace fast::limbs128 {

namespace {

__extension__ typedef unsigned __int128 u128;

constexpr std::int32_t limb_digits = 16;
constexpr std::uint64_t limb_base = 10000000000000000ULL;
// The longest factor, 2048 digits, in limbs.
constexpr std::int32_t max_limbs = 128;
constexpr std::uint32_t oct_base = 100000000;

// limbs[j] := the limb of the digits x[16j .. 16j + 16) (fewer in the top
// limb), the least significant first; returns the number of limbs, or -1
// when an element is no digit. Sixteen elements a step, as two limbs of
// eight digits joined by one multiply-add.
std::int32_t to_limbs(std::uint64_t* limbs, const std::int32_t* x, std::int32_t n) {
    sse2_digits::seen_range seen;
    std::int32_t j = 0;
    for (; (j + 1) * limb_digits <= n; ++j) {
        __m128i octs = sse2_digits::two_limbs(x + static_cast<std::ptrdiff_t>(j) * limb_digits, &seen);
        auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(octs));
        limbs[j] = (both & 0xFFFFFFFFU) + (both >> 32) * oct_base;
    }
    std::uint32_t worst = sse2_digits::any_no_digit(seen) ? 10U : 0U;
    if (j * limb_digits < n) {
        std::uint64_t v = 0;
        for (std::int32_t i = n - 1; i >= j * limb_digits; --i) {
            auto e = static_cast<std::uint32_t>(x[i]);
            worst = e > worst ? e : worst;
            v = v * 10 + e;
        }
        limbs[j++] = v;
    }
    return worst <= 9 ? j : -1;
}

// cols[c] := the sum of a[i] * b[c - i], for c < na + nb - 1; each product
// is below 10^32 and a column sums at most max_limbs of them, below 2^114.
// b_down is b from its top down, so that both run upwards.
void column_sums(u128* cols, const std::uint64_t* a, std::int32_t na, const std::uint64_t* b, std::int32_t nb) {
    std::uint64_t b_down[max_limbs];
    for (std::int32_t j = 0; j < nb; ++j) b_down[j] = b[nb - 1 - j];
    for (std::int32_t c = 0; c + 1 < na + nb; ++c) {
        std::int32_t first = c - nb + 1 > 0 ? c - nb + 1 : 0;
        std::int32_t count = (c < na - 1 ? c : na - 1) - first + 1;
        const std::uint64_t* x = a + first;
        const std::uint64_t* y = b_down + (nb - 1 - c + first);
        u128 sum = 0;
        // One sum, eight products a step: each product's two words added
        // to it with a carry, four instructions a product.
#pragma GCC unroll 8
        for (std::int32_t i = 0; i < count; ++i) sum += static_cast<u128>(x[i]) * y[i];
        cols[c] = sum;
    }
}

// floor(2^117 / 10^16) + 1, below 2^64: 1 / 10^16 in 117 fractional bits,
// less than 2^-117 too large.
constexpr std::uint64_t reciprocal = 16615349947311448412ULL;

// The limb below 10^16 of the column col with the carry from the columns
// below it, and *carry := the carry out. t := col + carry is below 2^115; q
// := t * reciprocal >> 117 exceeds t / 10^16 by less than t / 2^117 < 1/4,
// so it is the quotient or one more, and the remainder t - q * 10^16 is its
// low 64 bits, wrapped round past 2^64 - 10^16 in the second case.
std::uint64_t next_limb(u128 col, std::uint64_t* carry) {
    u128 t = col + *carry;
    auto high = static_cast<std::uint64_t>(t >> 64);
    auto low = static_cast<std::uint64_t>(t);
    u128 x = static_cast<u128>(high) * reciprocal +
             static_cast<std::uint64_t>((static_cast<u128>(low) * reciprocal) >> 64);
    auto q = static_cast<std::uint64_t>(x >> 53);
    std::uint64_t r = low - q * limb_base;
    if (r >= limb_base) {
        r += limb_base;
        --q;
    }
    *carry = q;
    return r;
}

// dst[0..8) := the eight digits of v below 10^8, the least significant first.
void put_eight_digits(std::int32_t* dst, std::uint32_t v) {
    std::uint32_t high = v / 10000;
    put_four_digits(dst, v - high * 10000);
    put_four_digits(dst + 4, high);
}

}  // namespace

std::int32_t mul_long_digits(std::int32_t* out, const std::int32_t* a, std::int32_t na, const std::int32_t* b,
                             std::int32_t nb) {
    std::uint64_t limbs_a[max_limbs];
    std::uint64_t limbs_b[max_limbs];
    std::int32_t la = to_limbs(limbs_a, a, na);
    std::int32_t lb = to_limbs(limbs_b, b, nb);
    if (la < 0 || lb < 0) return -1;
    // The columns of the limbs' products, and one more for the top carry;
    // every one set, so that no digit can come from one never set.
    u128 cols[2 * max_limbs];
    std::int32_t n = la + lb;
    if (la > 0) column_sums(cols, limbs_a, la, limbs_b, lb);
    for (std::int32_t c = la > 0 ? n - 1 : 0; c < n; ++c) cols[c] = 0;
    // Each column carried into its limb, and the limb's digits: sixteen at
    // once below the top place, then one by one up to it (the top place,
    // na + nb - 1, is below 16 n).
    std::int32_t top = na + nb - 1;
    std::int32_t top_digit = 0;
    std::uint64_t carry = 0;
    for (std::int32_t c = 0; c < n; ++c) {
        std::uint64_t limb = next_limb(cols[c], &carry);
        std::int32_t i = c * limb_digits;
        if (i + limb_digits <= top) {
            auto high = static_cast<std::uint32_t>(limb / oct_base);
            put_eight_digits(out + i, static_cast<std::uint32_t>(limb - std::uint64_t{high} * oct_base));
            put_eight_digits(out + i + 8, high);
            continue;
        }
        for (std::int32_t k = i; k <= top && k < i + limb_digits; ++k, limb /= 10) {
            auto d = static_cast<std::int32_t>(limb % 10);
            if (k < top) out[k] = d;
            else top_digit = d;
        }
    }
    return top_digit;
}

}  // namespace fast::limbs128
