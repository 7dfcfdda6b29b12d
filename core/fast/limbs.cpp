// SPDX-License-Identifier: MIT
// mul_long with its factors in limbs of eight digits: each product of two
// limbs stands for 64 products of digits. The products are summed in 64-bit
// columns, then carried and split back into digits.
//
// Speeds: bigprod. Runs on every build but the portable one and x86-64
// (which takes limbs128.cpp's product; i686 with SSE2 takes the column sums
// of sse2.cpp). The carry splits each column by 10^8 without a 64-bit
// division, which a 32-bit machine makes in a library call. Earns (bench/run jobs, callgrind
// instructions of the whole process, with this form and with the portable
// schoolbook product on digits in its place):
//   i686 plain  bigprod_500   0.190 M against 2.25 M
//               bigprod_1000  0.274 M against 8.36 M
// Karatsuba's split over the limbs went: on the builds that run these rows
// (those without SSE2) a single level saved less than 3 % of bigprod_1000
// (0.297 M with it in the release before, i686 plain), and two levels down
// to 48 limbs 5.9 % (0.258 M against 0.274 M, with the carry below).
// Bounds: a column sums at most max_limbs = 256 products, each below
// 10^16, and 2^64 would hold 1844 of them.
#include "limbs.h"

#include <cstddef>

#include "digit_pairs.h"

namespace fast::limbs {

namespace {

constexpr std::uint32_t limb_base = 100000000;

// The limb of the count elements p[0..count), p[0] the least significant;
// worst := the largest element seen so far, taken as unsigned.
limb limb_of(const std::int32_t* p, std::int32_t count, std::uint32_t* worst) {
    std::uint32_t v = 0;
    for (std::int32_t i = count - 1; i >= 0; --i) {
        std::uint32_t e = static_cast<std::uint32_t>(p[i]);
        *worst = e > *worst ? e : *worst;
        v = v * 10 + e;
    }
    return v;
}

}  // namespace

std::int32_t to_limbs(limb* limbs, const std::int32_t* x, std::int32_t n) {
    std::uint32_t worst = 0;
    std::int32_t j = 0;
    // Whole limbs with their count fixed (the loop unrolled), then the rest.
    for (; (j + 1) * limb_digits <= n; ++j)
        limbs[j] = limb_of(x + static_cast<std::ptrdiff_t>(j) * limb_digits, limb_digits, &worst);
    if (j * limb_digits < n) {
        limbs[j] = limb_of(x + static_cast<std::ptrdiff_t>(j) * limb_digits, n - j * limb_digits, &worst);
        ++j;
    }
    return worst <= 9 ? j : -1;
}

namespace {

// floor(2^58 / 10^8) = 2882303761, below 2^32: 1 / 10^8 in 58 fractional
// bits, less than 1 short.
constexpr std::uint32_t reciprocal = static_cast<std::uint32_t>((std::uint64_t{1} << 58) / limb_base);

// t / 10^8, and *rest := t mod 10^8, for t below 2^62, in 32-bit pieces
// (a 64-bit division is a library call on a 32-bit machine). With t = h
// 2^32 + l and h = hq 10^8 + hr (h below 2^30, so hq at most 10), the
// quotient is hq 2^32 + y / 10^8 for y := hr 2^32 + l, below 10^8 2^32 <
// 2^59, whose quotient fits a word. x := y >> 27 does too (below 3.2 *
// 10^9); q := x * reciprocal >> 31 falls short of y / 10^8 by less than
// 1.35 for the bits dropped and x / 2^31 < 1.5 for the reciprocal's
// cut-off, so by at most 3: the remainder y - q 10^8 is below 4 * 10^8 <
// 2^32 and its low word (l - q 10^8) is the whole of it, and one division
// of that word by 10^8 sets q right.
std::uint64_t split_limb(std::uint64_t t, std::uint32_t* rest) {
    auto h = static_cast<std::uint32_t>(t >> 32);
    auto l = static_cast<std::uint32_t>(t);
    std::uint32_t hq = h / limb_base;
    std::uint32_t hr = h - hq * limb_base;
    std::uint32_t x = hr << 5 | l >> 27;
    auto q = static_cast<std::uint32_t>((std::uint64_t{x} * reciprocal) >> 31);
    std::uint32_t r = l - q * limb_base;
    std::uint32_t more = r / limb_base;
    *rest = r - more * limb_base;
    return (std::uint64_t{hq} << 32) + q + more;
}

// cols[0..n) := the limbs of the number they stand for, each below
// limb_base. Each column is below 256 * 10^16 and each carry below 2^35,
// so each column and carry together are below 2^62.
void carry_limbs(std::uint64_t* cols, std::int32_t n) {
    std::uint64_t carry = 0;
    for (std::int32_t c = 0; c < n; ++c) {
        std::uint32_t rest = 0;
        carry = split_limb(cols[c] + carry, &rest);
        cols[c] = rest;
    }
}

// Digit i (from 0, the least significant first) of the number in limbs
// below 10^8.
std::int32_t limb_digit(const std::uint64_t* limbs, std::int32_t i) {
    auto v = static_cast<std::uint32_t>(limbs[i / limb_digits]);
    for (std::int32_t k = i % limb_digits; k > 0; --k) v /= 10;
    return static_cast<std::int32_t>(v % 10);
}

}  // namespace

// Each product of two values below 2^32, which a 32-bit machine makes in
// one step, eight a step.
void schoolbook_rows(std::uint64_t* cols, const limb* a, std::int32_t na, const limb* b, std::int32_t nb) {
    for (std::int32_t i = 0; i < na; ++i) {
        std::uint32_t ai = static_cast<std::uint32_t>(a[i]);
        std::uint64_t* c = cols + i;
        std::int32_t j = 0;
        for (; nb - j >= 8; j += 8) {
            c[j] += static_cast<std::uint64_t>(ai) * static_cast<std::uint32_t>(b[j]);
            c[j + 1] += static_cast<std::uint64_t>(ai) * static_cast<std::uint32_t>(b[j + 1]);
            c[j + 2] += static_cast<std::uint64_t>(ai) * static_cast<std::uint32_t>(b[j + 2]);
            c[j + 3] += static_cast<std::uint64_t>(ai) * static_cast<std::uint32_t>(b[j + 3]);
            c[j + 4] += static_cast<std::uint64_t>(ai) * static_cast<std::uint32_t>(b[j + 4]);
            c[j + 5] += static_cast<std::uint64_t>(ai) * static_cast<std::uint32_t>(b[j + 5]);
            c[j + 6] += static_cast<std::uint64_t>(ai) * static_cast<std::uint32_t>(b[j + 6]);
            c[j + 7] += static_cast<std::uint64_t>(ai) * static_cast<std::uint32_t>(b[j + 7]);
        }
        for (; j < nb; ++j) c[j] += static_cast<std::uint64_t>(ai) * static_cast<std::uint32_t>(b[j]);
    }
}

void limb_digits_of(std::int32_t* out, const std::uint64_t* limbs, std::int32_t count) {
    for (std::int32_t j = 0; j < count; ++j, out += limb_digits) {
        auto v = static_cast<std::uint32_t>(limbs[j]);
        std::uint32_t high = v / 10000;
        put_four_digits(out, v - high * 10000);
        put_four_digits(out + 4, high);
    }
}

std::int32_t product_digits(std::int32_t* out, const std::int32_t* a, std::int32_t na, const std::int32_t* b,
                            std::int32_t nb, limbs_of_digits limbs_of, column_sums sums, digits_of_limbs digits_of) {
    limb limbs_a[max_limbs];
    limb limbs_b[max_limbs];
    std::int32_t la = limbs_of(limbs_a, a, na);
    std::int32_t lb = limbs_of(limbs_b, b, nb);
    if (la < 0 || lb < 0) return -1;
    // The columns of the limbs' products, and one more for the top carry;
    // all of them zeroed, so that no digit can come from one never set.
    std::uint64_t cols[column_room] = {};
    if (la > 0) sums(cols, limbs_a, la, limbs_b, lb);
    carry_limbs(cols, la + lb);
    // The digits below the top place: eight a limb, then one by one.
    std::int32_t top = na + nb - 1;
    std::int32_t i = top / limb_digits * limb_digits;
    digits_of(out, cols, top / limb_digits);
    for (; i < top; ++i) out[i] = limb_digit(cols, i);
    return limb_digit(cols, top);
}

std::int32_t mul_long_digits(std::int32_t* out, const std::int32_t* a, std::int32_t na, const std::int32_t* b,
                             std::int32_t nb) {
    return product_digits(out, a, na, b, nb, to_limbs, schoolbook_rows, limb_digits_of);
}

}  // namespace fast::limbs
