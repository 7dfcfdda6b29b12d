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
//   i686 plain  bigprod_500   0.188 M against 2.25 M
//               bigprod_1000  0.260 M against 8.36 M
// Karatsuba's split over the limbs (karatsuba_sums) runs in this product
// for near-square factors of 60 limbs or more, padded to a multiple of 32
// limbs and halved down to rows of 32 to 63: bigprod_1000 on i686 plain
// 0.260 M with two levels against 0.278 M with the rows alone (6.5 %),
// kept for bigprod's target of twice the floor's instructions on the plain
// loops: 1.97 times with the split, 2.10 without (the aim of 1.6 is not
// reached). A third level,
// down to 16 limbs, took 0.261 M: its sums and differences of 64-bit
// columns cost more than the products it saves.
// Bounds: a column sums at most max_limbs = 256 products, each below
// 10^16, and 2^64 would hold 1844 of them. Each level of the split adds
// the halves of a factor: 256 limbs halve three times down to 32, so the
// limbs multiplied stay below 8 10^8 < 2^32.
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

// t / 10^8, and *rest := t mod 10^8, for t below 2^62, without a 64-bit
// division (a library call on a 32-bit machine): q := t * 10^-8 in double
// precision, cut to an integer, is within 1 of the quotient (t as a double
// is off by at most 2^9, the product by at most 2^-52 of it, together far
// below 1), so the remainder t - q 10^8 lies between -10^8 and 2 10^8, fits
// a 32-bit word and is its low word; one step of 10^8 sets it right.
std::uint64_t split_limb(std::uint64_t t, std::uint32_t* rest) {
    constexpr std::int32_t base = static_cast<std::int32_t>(limb_base);
    auto q = static_cast<std::int64_t>(static_cast<double>(static_cast<std::int64_t>(t)) * 1e-8);
    auto r = static_cast<std::int32_t>(static_cast<std::uint32_t>(t) - static_cast<std::uint32_t>(q) * limb_base);
    if (r < 0) {
        r += base;
        --q;
    } else if (r >= base) {
        r -= base;
        ++q;
    }
    *rest = static_cast<std::uint32_t>(r);
    return static_cast<std::uint64_t>(q);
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

namespace {

// Karatsuba's split halves a factor of this many limbs or more (a multiple
// of 16, so that each half fills whole blocks of eight in the rows): 128
// limbs go to 64 and then to rows of 32.
constexpr std::int32_t split_from = 64;

// out[0..2n) := the column sums of a[0..n) times b[0..n), modulo 2^64, the
// last one 0, n a multiple of 8, the limbs below 10^8 at the top (see the
// file's head for the bound through the levels). Each step is a ring
// operation modulo 2^64 and the sums of the whole product are below 2^64,
// so they come out right however the middle terms wrap.
void product_into(std::uint64_t* out, const limb* a, const limb* b, std::int32_t n) {
    if (n < split_from || n % 16 != 0) {
        for (std::int32_t c = 0; c < 2 * n; ++c) out[c] = 0;
        schoolbook_rows(out, a, n, b, n);
        return;
    }
    std::int32_t h = n / 2;
    product_into(out, a, b, h);
    product_into(out + n, a + h, b + h, h);
    limb sa[max_limbs / 2];
    limb sb[max_limbs / 2];
    for (std::int32_t i = 0; i < h; ++i) {
        sa[i] = a[i] + a[h + i];
        sb[i] = b[i] + b[h + i];
    }
    std::uint64_t mid[max_limbs];
    product_into(mid, sa, sb, h);
    for (std::int32_t c = 0; c < n; ++c) mid[c] -= out[c] + out[n + c];
    for (std::int32_t c = 0; c < n; ++c) out[h + c] += mid[c];
}

}  // namespace

void karatsuba_sums(std::uint64_t* cols, const limb* a, std::int32_t na, const limb* b, std::int32_t nb) {
    std::int32_t longer = na > nb ? na : nb;
    std::int32_t shorter = na + nb - longer;
    // Near-square products of 60 limbs or more (fewer lose more to the
    // padding), both factors padded with zero limbs to a multiple of 32;
    // the rest take the rows.
    if (shorter < 60 || shorter * 4 < longer * 3) {
        schoolbook_rows(cols, a, na, b, nb);
        return;
    }
    std::int32_t n = (longer + 31) / 32 * 32;
    limb pa[max_limbs];
    limb pb[max_limbs];
    for (std::int32_t i = 0; i < n; ++i) {
        pa[i] = i < na ? a[i] : 0;
        pb[i] = i < nb ? b[i] : 0;
    }
    product_into(cols, pa, pb, n);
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
    return product_digits(out, a, na, b, nb, to_limbs, karatsuba_sums, limb_digits_of);
}

}  // namespace fast::limbs
