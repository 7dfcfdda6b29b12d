// SPDX-License-Identifier: MIT
// mul_long with its factors in limbs of eight digits: each product of two
// limbs stands for 64 products of digits. The products are summed in 64-bit
// columns, then carried and split back into digits.
//
// Speeds: bigprod. Runs on every build but the portable one and x86-64
// (which takes limbs128.cpp's product; i686 with SSE2 takes the column sums
// of sse2.cpp, and with them product_digits and its carry). The carry
// splits each column by 10^8 without a 64-bit division, which a 32-bit
// machine makes in a library call. Earns (bench/run jobs, callgrind
// instructions of the whole process, i686 with the plain loops, with this
// form and with the portable schoolbook product on digits in its place):
//   bigprod_500   0.171 M against 2.25 M
//   bigprod_1000  0.219 M against 8.36 M
// and each part (bigprod_1000, then bigprod_500, with it and with what is
// said in its place, measured before the digit values' last step), every
// one kept for bigprod's target on the plain loops, 1.6 times the floor's
// instructions (1.66 with all of them; the target is not reached):
//   Karatsuba's split for near-square factors of 60 limbs or more, padded
//   to a multiple of 32 limbs:          0.220 M, 0.172 M against 0.257 M,
//                                       0.181 M with the rows alone
//   its third level, down to 16 limbs:  against 0.229 M, 0.175 M with rows
//                                       of 32
//   the 16 limbs split once more in registers (columns16): against
//                                       0.223 M, 0.173 M with rows of 16
//   the carry and the digits in one pass: against 0.221 M, 0.172 M in two
//   the digits through the table of quads: against 0.223 M, 0.173 M with
//                                       the table of pairs
//   the factors' limbs tested in memory, then summed times their powers of
//   ten: 0.2214 M against 0.2222 M by Horner's rule with the largest
//   element kept (measured before the carry's last two steps)
// Bounds: a column sums at most max_limbs = 256 products, each below
// 10^16, and 2^64 would hold 1844 of them. Each level of the split adds
// the halves of a factor: 256 limbs halve four times down to 16 and
// columns16 halves once more, so the limbs multiplied stay below 32 10^8 <
// 2^32 (their products below 2^64; the sums of the middle terms may wrap,
// see product_into).
#include "limbs.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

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
    constexpr std::uint32_t scale[limb_digits] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
    std::int32_t j = 0;
    // Whole limbs: each element tested (a compare with the element in
    // memory and a branch never taken), then, after a signal fence that
    // keeps the compiler from holding the eight elements in registers it
    // lacks, taken again, each times its power of ten (a multiply of the
    // element in memory) and added; then the rest.
    for (; (j + 1) * limb_digits <= n; ++j) {
        const std::int32_t* p = x + static_cast<std::ptrdiff_t>(j) * limb_digits;
#pragma GCC unroll 8
        for (std::int32_t i = 0; i < limb_digits; ++i)
            if (static_cast<std::uint32_t>(p[i]) > 9) return -1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        std::uint32_t v = 0;
#pragma GCC unroll 8
        for (std::int32_t i = 0; i < limb_digits; ++i) v += static_cast<std::uint32_t>(p[i]) * scale[i];
        limbs[j] = v;
    }
    if (j * limb_digits < n) {
        std::uint32_t worst = 0;
        limbs[j] = limb_of(x + static_cast<std::ptrdiff_t>(j) * limb_digits, n - j * limb_digits, &worst);
        if (worst > 9) return -1;
        ++j;
    }
    return j;
}

namespace {

// t / 10^8, and *rest := t mod 10^8, for t below 2^62, without a 64-bit
// division on a 32-bit machine (a library call there): q := t * 10^-8 in
// double precision, rounded to an integer as the FPU rounds (llrint, one
// store of the x87 with math errno off, where a cut to an integer would
// switch its rounding mode twice), is within 1 of the quotient (t as a
// double is off by at most 2^9, the product by at most 2^-52 of it,
// together far below 1, and any rounding adds less than 1), so the
// remainder t - q 10^8 lies between -10^8 and 2 10^8, fits a 32-bit word
// and is its low word; one step of 10^8 sets it right. A 64-bit machine
// divides at once (a multiply).
std::uint64_t split_limb(std::uint64_t t, std::uint32_t* rest) {
    if constexpr (sizeof(void*) > 4) {
        std::uint64_t q = t / limb_base;
        *rest = static_cast<std::uint32_t>(t - q * limb_base);
        return q;
    } else {
        constexpr std::int32_t base = static_cast<std::int32_t>(limb_base);
        std::int64_t q = std::llrint(static_cast<double>(static_cast<std::int64_t>(t)) * 1e-8);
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
}

// cols[0..n) := the limbs of the number they stand for with *carry added
// at the bottom, each below limb_base; *carry := the carry out. Each
// column is below 256 * 10^16 and each carry below 2^35, so each column
// and carry together are below 2^62. Each carry is added into the column
// above where it stands, so that the next split reads its column from
// memory as it is.
void carry_limbs(std::uint64_t* cols, std::int32_t n, std::uint64_t* carry) {
    if (n == 0) return;
    cols[0] += *carry;
    std::uint32_t rest = 0;
    for (std::int32_t c = 0; c + 1 < n; ++c) {
        cols[c + 1] += split_limb(cols[c], &rest);
        cols[c] = rest;
    }
    *carry = split_limb(cols[n - 1], &rest);
    cols[n - 1] = rest;
}

// out[0..8n) := the digits of the limbs that cols[0..n) carry into, the
// least significant first, each limb's eight as it is split off; each
// carry is added into the column above where it stands (cols[n] too), so
// that the next split reads its column from memory as it is.
// The analyzer cannot follow that every column read below is one that was
// set: each index is below the factors' limbs together, and those columns
// are all set first (the sums' contracts say so).
// NOLINTBEGIN(clang-analyzer-core.uninitialized.Assign,clang-analyzer-core.CallAndMessage,clang-analyzer-core.UndefinedBinaryOperatorResult)
void carry_digits(std::int32_t* out, std::uint64_t* cols, std::int32_t n) {
    std::uint64_t* end = cols + n;
    for (; cols != end; ++cols, out += limb_digits) {
        std::uint32_t v = 0;
        cols[1] += split_limb(cols[0], &v);
        put_eight_digits(out, v);
    }
}

// Digit i (from 0, the least significant first) of the number in limbs
// below 10^8.
std::int32_t limb_digit(const std::uint64_t* limbs, std::int32_t i) {
    auto v = static_cast<std::uint32_t>(limbs[i / limb_digits]);
    for (std::int32_t k = i % limb_digits; k > 0; --k) v /= 10;
    return static_cast<std::int32_t>(v % 10);
}
// NOLINTEND(clang-analyzer-core.uninitialized.Assign,clang-analyzer-core.CallAndMessage,clang-analyzer-core.UndefinedBinaryOperatorResult)

}  // namespace

// Each product of two values below 2^32, which a 32-bit machine makes in
// one step, eight a step.
// The analyzer cannot follow that every column read below is one that was
// set: each index is below the factors' limbs together, and those columns
// are all set first (the sums' contracts say so).
// NOLINTBEGIN(clang-analyzer-core.uninitialized.Assign,clang-analyzer-core.CallAndMessage,clang-analyzer-core.UndefinedBinaryOperatorResult)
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
// NOLINTEND(clang-analyzer-core.uninitialized.Assign,clang-analyzer-core.CallAndMessage,clang-analyzer-core.UndefinedBinaryOperatorResult)

namespace {

// Column c of the product of x[0..8) and y[0..8), summed in registers
// (two words on a 32-bit machine), modulo 2^64.
template <std::int32_t c>
std::uint64_t column8(const limb* x, const limb* y) {
    constexpr std::int32_t first = c < 8 ? 0 : c - 7;
    constexpr std::int32_t last = c < 8 ? c : 7;
    std::uint64_t sum = 0;
#pragma GCC unroll 8
    for (std::int32_t i = first; i <= last; ++i)
        sum += static_cast<std::uint64_t>(static_cast<std::uint32_t>(x[i])) * static_cast<std::uint32_t>(y[c - i]);
    return sum;
}

// The column sums of a[0..16) times b[0..16) into out[0..32), the last one
// 0, through Karatsuba's split into three products of eight limbs, whose
// columns go straight into place: out[k] = p0[k] + p2[k - 16] + m[k - 8] -
// p0[k - 8] - p2[k - 8] (each term where its column exists), m's columns
// set first (out[8..23)), then p0's and p2's set or added, and taken off
// eight places up, where m's stand. Each column is a load, a multiply and a
// 64-bit add a product, and two or four operations more. The limbs of the
// sums are below 2^32 (see the file's head).
[[gnu::noinline]] void columns16(std::uint64_t* out, const limb* a, const limb* b) {
    limb sa[8];
    limb sb[8];
    for (std::int32_t i = 0; i < 8; ++i) {
        sa[i] = a[i] + a[8 + i];
        sb[i] = b[i] + b[8 + i];
    }
    auto each = [&]<std::int32_t... c>(std::integer_sequence<std::int32_t, c...>) {
        ((out[8 + c] = column8<c>(sa, sb), std::atomic_signal_fence(std::memory_order_seq_cst)), ...);
        (
            [&] {
                std::uint64_t p0 = column8<c>(a, b);
                if constexpr (c < 8) out[c] = p0;
                else out[c] += p0;
                out[c + 8] -= p0;
                std::atomic_signal_fence(std::memory_order_seq_cst);
            }(),
            ...);
        (
            [&] {
                std::uint64_t p2 = column8<c>(a + 8, b + 8);
                if constexpr (c < 7) out[c + 16] += p2;
                else out[c + 16] = p2;
                out[c + 8] -= p2;
                std::atomic_signal_fence(std::memory_order_seq_cst);
            }(),
            ...);
    };
    each(std::make_integer_sequence<std::int32_t, 15>{});
    out[31] = 0;
}

// out[0..2n) := the column sums of a[0..n) times b[0..n), modulo 2^64, the
// last one 0, the limbs below 2^32 (see the file's head for the bound
// through the levels). Karatsuba's split halves an even n of 32 or more;
// 16 limbs take columns16, other lengths the rows. Each step is
// a ring operation modulo 2^64 and the sums of the whole product are below
// 2^64, so they come out right however the middle terms wrap.
// The analyzer cannot follow that every column read below is one that was
// set: each index is below the factors' limbs together, and those columns
// are all set first (the sums' contracts say so).
// NOLINTBEGIN(clang-analyzer-core.uninitialized.Assign,clang-analyzer-core.CallAndMessage,clang-analyzer-core.UndefinedBinaryOperatorResult)
void product_into(std::uint64_t* out, const limb* a, const limb* b, std::int32_t n) {
    if (n == 16) {
        columns16(out, a, b);
        return;
    }
    if (n < 32 || n % 2 != 0) {
        for (std::int32_t c = 0; c < 2 * n; ++c) out[c] = 0;
        schoolbook_rows(out, a, n, b, n);
        return;
    }
    const std::int32_t h = n / 2;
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
    // out[h + c] += mid[c] - out[c] - out[n + c] for c below n: the middle
    // terms first, from the products' columns as they are, then added in.
    for (std::int32_t c = 0; c < n; ++c) mid[c] -= out[c] + out[n + c];
    for (std::int32_t c = 0; c < n; ++c) out[h + c] += mid[c];
}
// NOLINTEND(clang-analyzer-core.uninitialized.Assign,clang-analyzer-core.CallAndMessage,clang-analyzer-core.UndefinedBinaryOperatorResult)

// product_into for n a power of two from 16 up, the length fixed when
// compiling, so that the quarters of the columns lie at fixed distances
// and the middle terms go in with one pass of registers: out[h + c] +=
// mid[c] - out[c] - out[n + c] for c below n, the columns c = i and c = h
// + i together, each step reading the four quarters' columns i before it
// writes two of them. With e the second quarter less the third, the second
// becomes mid[i] - (the first) + e, the third mid[h + i] - (the fourth) - e.
template <std::size_t n>
void split_product(std::uint64_t* out, const limb* a, const limb* b) {
    if constexpr (n == 16) {
        columns16(out, a, b);
    } else {
        constexpr std::size_t h = n / 2;
        split_product<h>(out, a, b);
        split_product<h>(out + n, a + h, b + h);
        limb sa[h];
        limb sb[h];
        for (std::size_t i = 0; i < h; ++i) {
            sa[i] = a[i] + a[h + i];
            sb[i] = b[i] + b[h + i];
        }
        std::uint64_t mid[n];
        split_product<h>(mid, sa, sb);
        std::uint64_t* q = out;
        const std::uint64_t* m = mid;
        for (std::size_t i = 0; i < h; ++i, ++q, ++m) {
            std::uint64_t e = q[h] - q[n];
            q[h] = m[0] - q[0] + e;
            q[n] = m[h] - q[n + h] - e;
        }
    }
}

}  // namespace

std::int32_t split_length(std::int32_t na, std::int32_t nb) {
    std::int32_t longer = na > nb ? na : nb;
    std::int32_t shorter = na + nb - longer;
    // Near-square products of 60 limbs or more (fewer lose more to the
    // padding), both factors padded with zero limbs to a multiple of 32;
    // the rest take the rows.
    if (shorter < 60 || shorter * 4 < longer * 3) return 0;
    return (longer + 31) / 32 * 32;
}

void split_columns(std::uint64_t* cols, const limb* a, const limb* b, std::int32_t n) {
    switch (n) {
        case 64: split_product<64>(cols, a, b); break;
        case 128: split_product<128>(cols, a, b); break;
        case 256: split_product<256>(cols, a, b); break;
        default: product_into(cols, a, b, n);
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
    // all of them zeroed (the carry and the digits read no others), so
    // that no digit can come from one never set.
    std::uint64_t cols[column_room];
    std::memset(cols, 0, sizeof(std::uint64_t) * static_cast<std::size_t>(la + lb));
    if (la > 0) sums(cols, limbs_a, la, limbs_b, lb);
    std::uint64_t carry = 0;
    carry_limbs(cols, la + lb, &carry);
    // The digits below the top place: eight a limb, then one by one.
    std::int32_t top = na + nb - 1;
    std::int32_t i = top / limb_digits * limb_digits;
    digits_of(out, cols, top / limb_digits);
    for (; i < top; ++i) out[i] = limb_digit(cols, i);
    return limb_digit(cols, top);
}

// The limbs padded with zeros for Karatsuba's split, which then sets every
// column it is asked for; the whole limbs of the product carried and split
// into digits in one pass, the last ones carried and read digit by digit.
std::int32_t mul_long_digits(std::int32_t* out, const std::int32_t* a, std::int32_t na, const std::int32_t* b,
                             std::int32_t nb) {
    limb limbs_a[max_limbs];
    limb limbs_b[max_limbs];
    std::int32_t la = to_limbs(limbs_a, a, na);
    std::int32_t lb = to_limbs(limbs_b, b, nb);
    if (la < 0 || lb < 0) return -1;
    std::uint64_t cols[column_room];
    std::int32_t used = la + lb;  // the columns of the products and the top carry
    std::int32_t n = split_length(la, lb);
    if (n > 0) {
        for (std::int32_t i = la; i < n; ++i) limbs_a[i] = 0;
        for (std::int32_t i = lb; i < n; ++i) limbs_b[i] = 0;
        split_columns(cols, limbs_a, limbs_b, n);
    } else {
        for (std::int32_t c = 0; c < used; ++c) cols[c] = 0;
        if (la > 0) schoolbook_rows(cols, limbs_a, la, limbs_b, lb);
    }
    std::int32_t top = na + nb - 1;
    std::int32_t whole = top / limb_digits;
    // The whole limbs below the top place carried and split into digits in
    // one pass (whole is below used), the rest carried.
    carry_digits(out, cols, whole);
    std::uint64_t carry = 0;
    carry_limbs(cols + whole, used - whole, &carry);
    for (std::int32_t i = whole * limb_digits; i < top; ++i) out[i] = limb_digit(cols, i);
    return limb_digit(cols, top);
}

}  // namespace fast::limbs
