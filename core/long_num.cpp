// SPDX-License-Identifier: MIT
#include "long_num.h"

#include "cpu.h"

#include <cstring>
#if CORE_SSE2_LOOPS
#include <emmintrin.h>
#endif

namespace long_ops {

namespace {
constexpr std::int64_t element_max = 2147483647;
}

void clear(std::int32_t* x, std::int32_t cap) {
    std::memset(x, 0, sizeof(std::int32_t) * static_cast<std::size_t>(cap + 1));
}

bool push_digit(std::int32_t* x, std::int32_t cap, std::int32_t digit) {
    std::int32_t n = x[0];
    if (n >= cap) return false;
    for (std::int32_t i = n; i >= 1; --i) x[i + 1] = x[i];
    x[1] = digit;
    x[0] = n + 1;
    return true;
}

namespace {

// The two decimal digits of each value below 100 as two elements, the low
// digit first, to be stored with one copy.
struct digit_pair {
    std::int32_t low, high;
};
struct digit_pair_table {
    digit_pair of[100];
};
constexpr digit_pair_table make_digit_pairs() {
    digit_pair_table t{};
    for (std::int32_t v = 0; v < 100; ++v) t.of[v] = {v % 10, v / 10};
    return t;
}
constexpr digit_pair_table digit_pairs = make_digit_pairs();

// dst[0..3] := the four decimal digits of v < 10000, the least significant first.
void put_four_digits(std::int32_t* dst, std::uint32_t v) {
    std::uint32_t high = (v * 5243) >> 19;  // v / 100 for v below 43699
    std::memcpy(dst, &digit_pairs.of[v - high * 100], sizeof(digit_pair));
    std::memcpy(dst + 2, &digit_pairs.of[high], sizeof(digit_pair));
}

// dst[i..i+3] := src[i..i+3] * k + carry as four digits, carry := the rest,
// for each group of four elements from i up to last while the group's
// elements are 0 to 15; returns the first i not done. In word arithmetic,
// which must hold 16667 * k: a group is at most 15 * 1111 = 16665, and the
// carry stays below 1.6667 * k, so t stays below 16667 * k.
template <typename word>
std::int32_t mul_groups(std::int32_t* dst, const std::int32_t* src, std::int32_t i, std::int32_t last, word k,
                        word* carry) {
    word c = *carry;
    const std::int32_t* p = src + i;
    const std::int32_t* end = src + last - 3;
    std::int32_t* q = dst + i;
    for (; p <= end; p += 4, q += 4) {
        std::uint32_t d0 = static_cast<std::uint32_t>(p[0]);
        std::uint32_t d1 = static_cast<std::uint32_t>(p[1]);
        std::uint32_t d2 = static_cast<std::uint32_t>(p[2]);
        std::uint32_t d3 = static_cast<std::uint32_t>(p[3]);
        if ((d0 | d1 | d2 | d3) > 15) break;
        word t = (((d3 * 10 + d2) * 10 + d1) * 10 + d0) * k + c;
        c = t / 10000;
        put_four_digits(q, static_cast<std::uint32_t>(t - c * 10000));
    }
    *carry = c;
    return static_cast<std::int32_t>(p - src);
}

// The largest k for mul_small_digits: 15 * k plus a carry below 25 stays
// below 256, the size of the tables of its steps.
constexpr std::uint32_t table_k_max = 15;

// The last digit and the carry of each step value t below 256.
struct step_table {
    unsigned char digit[256];
    unsigned char carry[256];
};
constexpr step_table make_steps() {
    step_table t{};
    for (std::int32_t v = 0; v < 256; ++v) {
        t.digit[v] = static_cast<unsigned char>(v % 10);
        t.carry[v] = static_cast<unsigned char>(v / 10);
    }
    return t;
}
constexpr step_table steps = make_steps();

// The single steps of mul_small, t := element * k + carry, dst := its last
// digit, carry := the rest, for each group of sixteen elements from i up to
// last while the group's elements are 0 to 15, for k from 0 to table_k_max;
// returns the first i not done. t stays below 256 (a carry below 25 gives
// one below 25 again), so its digit and carry come from the tables, without
// a division.
std::int32_t mul_small_digits(std::int32_t* dst, const std::int32_t* src, std::int32_t i, std::int32_t last,
                              std::uint32_t k, std::uint32_t* carry) {
    std::uint32_t c = *carry;
    const std::int32_t* p = src + i;
    const std::int32_t* end = src + last - 15;
    std::int32_t* q = dst + i;
    for (; p <= end; p += 16, q += 16) {
        std::int32_t any = 0;
        for (std::int32_t j = 0; j < 16; ++j) any |= p[j];
        if (static_cast<std::uint32_t>(any) > 15) break;
        for (std::int32_t j = 0; j < 16; ++j) {
            std::uint32_t t = static_cast<std::uint32_t>(p[j]) * k + c;
            q[j] = steps.digit[t];
            c = steps.carry[t];
        }
    }
    *carry = c;
    return static_cast<std::int32_t>(p - src);
}

#if CORE_SSE2_LOOPS && !defined(__x86_64__)
// mul_groups in 32-bit words, each pair of digits moved in one SSE2
// register (a 32-bit machine needs two of its own registers for one).
CORE_SSE2_TARGET std::int32_t mul_groups_sse2(std::int32_t* dst, const std::int32_t* src, std::int32_t i,
                                              std::int32_t last, std::uint32_t k, std::uint32_t* carry) {
    std::uint32_t c = *carry;
    const std::int32_t* p = src + i;
    const std::int32_t* end = src + last - 3;
    std::int32_t* q = dst + i;
    for (; p <= end; p += 4, q += 4) {
        std::uint32_t d0 = static_cast<std::uint32_t>(p[0]);
        std::uint32_t d1 = static_cast<std::uint32_t>(p[1]);
        std::uint32_t d2 = static_cast<std::uint32_t>(p[2]);
        std::uint32_t d3 = static_cast<std::uint32_t>(p[3]);
        if ((d0 | d1 | d2 | d3) > 15) break;
        std::uint32_t t = (((d3 * 10 + d2) * 10 + d1) * 10 + d0) * k + c;
        c = t / 10000;
        std::uint32_t v = t - c * 10000;
        std::uint32_t high = (v * 5243) >> 19;  // v / 100
        __m128i low_pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&digit_pairs.of[v - high * 100]));
        __m128i high_pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&digit_pairs.of[high]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(q), low_pair);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(q + 2), high_pair);
    }
    *carry = c;
    return static_cast<std::int32_t>(p - src);
}
#endif

}  // namespace

// Four elements at a time while they are small and k is not negative (their
// sum times k, plus the carry, splits into the same digits and carry as four
// single steps), in the plain loops sixteen single steps from the tables
// first when k is at most table_k_max; element by element for the rest, and
// for the top element when it exceeds 15.
bool mul_small(std::int32_t* dst, std::int32_t dst_cap, const std::int32_t* src, std::int64_t k) {
    std::int32_t n = src[0];
    if (n > dst_cap) return false;
    std::int64_t carry = 0;
    std::int32_t i = 1;
    // 2^17 is the largest power of two for which 16667 * k fits 32 bits.
    if (k >= 0 && k < (1 << 17)) {
        std::uint32_t c = 0;
        std::uint32_t k32 = static_cast<std::uint32_t>(k);
#if CORE_SSE2_LOOPS && !defined(__x86_64__)
        if (cpu::sse2()) {
            i = mul_groups_sse2(dst, src, 1, n, k32, &c);
        } else {
            if (k32 <= table_k_max) i = mul_small_digits(dst, src, 1, n, k32, &c);
            i = mul_groups<std::uint32_t>(dst, src, i, n, k32, &c);
        }
#elif CORE_SSE2_LOOPS
        // x86-64 keeps the four-element groups where it has SSE2; its plain
        // form runs the loops of the builds without SSE2.
        if (!cpu::sse2() && k32 <= table_k_max) i = mul_small_digits(dst, src, 1, n, k32, &c);
        i = mul_groups<std::uint32_t>(dst, src, i, n, k32, &c);
#else
        if (k32 <= table_k_max) i = mul_small_digits(dst, src, 1, n, k32, &c);
        i = mul_groups<std::uint32_t>(dst, src, i, n, k32, &c);
#endif
        carry = c;
    } else if (k >= 0 && k <= element_max + 1) {
        std::uint64_t c = 0;
        i = mul_groups<std::uint64_t>(dst, src, 1, n, static_cast<std::uint64_t>(k), &c);
        carry = static_cast<std::int64_t>(c);
    }
    for (; i <= n; ++i) {
        std::int64_t t = src[i] * k + carry;
        dst[i] = static_cast<std::int32_t>(t % 10);
        carry = t / 10;
    }
    dst[0] = n;
    // A carry too large for one element gives up its low digits until the
    // rest fits; the text written stays the same decimal value.
    while (carry > element_max) {
        if (dst[0] == dst_cap) return false;
        dst[++dst[0]] = static_cast<std::int32_t>(carry % 10);
        carry /= 10;
    }
    if (carry > 0) {
        if (dst[0] == dst_cap) return false;
        dst[++dst[0]] = static_cast<std::int32_t>(carry);
    }
    return true;
}

namespace {

// A limb of eight digits, below 2^32, in a word the machine multiplies
// well: on a 64-bit machine 64 bits (the product of the low halves), on a
// 32-bit one 32 bits, whose products of 64 bits it makes in one step.
#if UINTPTR_MAX > 0xFFFFFFFFu
using limb = std::uint64_t;
#else
using limb = std::uint32_t;
#endif
constexpr std::int32_t limb_digits = 8;
constexpr std::uint32_t limb_base = 100000000;
constexpr std::int32_t max_limbs = (mul_long_max + limb_digits - 1) / limb_digits;

// The limb of the eight elements p[0..7], p[0] the least significant; worst
// := the largest element seen so far, taken as unsigned.
limb limb_of(const std::int32_t* p, std::int32_t count, std::uint32_t* worst) {
    std::uint32_t v = 0;
    for (std::int32_t i = count - 1; i >= 0; --i) {
        std::uint32_t e = static_cast<std::uint32_t>(p[i]);
        *worst = e > *worst ? e : *worst;
        v = v * 10 + e;
    }
    return v;
}

#if CORE_SSE2_LOOPS
// to_limbs's whole limbs, eight digits a limb: narrowed to 16 bits (with
// saturation, which keeps an element outside 0 to 9 outside), then summed
// with their weights. Returns the number of limbs done; *bad when an element
// of them is no digit.
CORE_SSE2_TARGET std::int32_t whole_limbs_sse2(limb* limbs, std::int32_t offset, std::int32_t step,
                                               const std::int32_t* x, bool* bad) {
    std::int32_t n = x[0];
    std::int32_t j = 0;
    const __m128i weights = _mm_setr_epi16(1, 10, 100, 1000, 1, 10, 100, 1000);
    __m128i high = _mm_setzero_si128();
    __m128i low = _mm_setzero_si128();
    for (; (j + 1) * limb_digits <= n; ++j) {
        const __m128i* p = reinterpret_cast<const __m128i*>(x + 1 + static_cast<std::ptrdiff_t>(j) * limb_digits);
        __m128i d = _mm_packs_epi32(_mm_loadu_si128(p), _mm_loadu_si128(p + 1));
        high = _mm_max_epi16(high, d);
        low = _mm_min_epi16(low, d);
        __m128i pairs = _mm_madd_epi16(d, weights);
        __m128i fours = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 0xB1));
        std::uint32_t v = static_cast<std::uint32_t>(_mm_cvtsi128_si32(fours)) +
                          10000u * static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(fours, 2)));
        limbs[j * step + offset] = v;
    }
    __m128i out = _mm_or_si128(_mm_cmpgt_epi16(high, _mm_set1_epi16(9)), _mm_cmplt_epi16(low, _mm_setzero_si128()));
    *bad = _mm_movemask_epi8(out) != 0;
    return j;
}

// The sum of a[i] * b[i] for i < n, every value below 2^32: four products
// a step, in two 64-bit lanes each.
CORE_SSE2_TARGET std::uint64_t dot_sse2(const limb* a, const limb* b, std::int32_t n) {
    std::int32_t i = 0;
    __m128i s0 = _mm_setzero_si128();
    __m128i s1 = _mm_setzero_si128();
    for (; n - i >= 4; i += 4) {
        const __m128i* pa = reinterpret_cast<const __m128i*>(a + i);
        const __m128i* pb = reinterpret_cast<const __m128i*>(b + i);
        if constexpr (sizeof(limb) == 8) {
            s0 = _mm_add_epi64(s0, _mm_mul_epu32(_mm_loadu_si128(pa), _mm_loadu_si128(pb)));
            s1 = _mm_add_epi64(s1, _mm_mul_epu32(_mm_loadu_si128(pa + 1), _mm_loadu_si128(pb + 1)));
        } else {
            // Four 32-bit limbs a load: the even ones, then the odd ones.
            __m128i va = _mm_loadu_si128(pa);
            __m128i vb = _mm_loadu_si128(pb);
            s0 = _mm_add_epi64(s0, _mm_mul_epu32(va, vb));
            s1 = _mm_add_epi64(s1, _mm_mul_epu32(_mm_srli_epi64(va, 32), _mm_srli_epi64(vb, 32)));
        }
    }
    std::uint64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), _mm_add_epi64(s0, s1));
    std::uint64_t sum = lanes[0] + lanes[1];
    for (; i < n; ++i) sum += std::uint64_t{static_cast<std::uint32_t>(a[i])} * static_cast<std::uint32_t>(b[i]);
    return sum;
}
#endif

// limbs[j * step + offset] := the limb of x's digits 8j + 1 to 8j + 8 for
// each limb j, the least significant first (step -1 lays them out from the
// top down); false when an element is no digit.
bool to_limbs(limb* limbs, std::int32_t offset, std::int32_t step, const std::int32_t* x) {
    std::int32_t n = x[0];
    std::uint32_t worst = 0;
    std::int32_t j = 0;
#if CORE_SSE2_LOOPS
    if (cpu::sse2()) {
        bool bad = false;
        j = whole_limbs_sse2(limbs, offset, step, x, &bad);
        if (bad) return false;
    }
#endif
    // Whole limbs with their count fixed (the loop unrolled), then the rest.
    for (; (j + 1) * limb_digits <= n; ++j)
        limbs[j * step + offset] = limb_of(x + 1 + static_cast<std::ptrdiff_t>(j) * limb_digits, limb_digits, &worst);
    for (; j * limb_digits < n; ++j) {
        std::int32_t count = n - j * limb_digits < limb_digits ? n - j * limb_digits : limb_digits;
        limbs[j * step + offset] = limb_of(x + 1 + static_cast<std::ptrdiff_t>(j) * limb_digits, count, &worst);
    }
    return worst <= 9;
}

// cols[i + j] += a[i] * b[j] for every i < na and j < nb, row by row; each
// product of two values below 2^32, which a 32-bit machine makes in one
// step, eight a step.
void add_rows(std::uint64_t* cols, const limb* a, std::int32_t na, const limb* b, std::int32_t nb) {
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

// cols[0..na + nb - 1) := the column sums of a * b, from zeroed columns:
// add_rows, with one level of the three-product split where both factors
// are long. With a = a0 + a1 B^h and b = b0 + b1 B^h (B the limb base), the
// columns of a0 b0, of a1 b1, and of (a0 + a1)(b0 + b1) less those two are
// added in at their places: every column gets the value add_rows gives it
// (sums of at most 2^7 products below 4 * 10^16 stay below 2^64), with three
// quarters of the products.
void product_columns(std::uint64_t* cols, const limb* a, std::int32_t na, const limb* b, std::int32_t nb) {
    std::int32_t h = ((na > nb ? na : nb) + 1) / 2;
    if (na <= h || nb <= h || h < 16) {
        add_rows(cols, a, na, b, nb);
        return;
    }
    std::int32_t na1 = na - h;
    std::int32_t nb1 = nb - h;
    // a0 + a1 and b0 + b1, each limb below 2^32.
    limb sum_a[max_limbs / 2] = {};
    limb sum_b[max_limbs / 2] = {};
    for (std::int32_t i = 0; i < h; ++i) {
        sum_a[i] = a[i] + (i < na1 ? a[h + i] : 0);
        sum_b[i] = b[i] + (i < nb1 ? b[h + i] : 0);
    }
    // a0 b0 fills the columns below 2h - 1 and a1 b1 those from 2h on; the
    // middle term goes in once both are taken out of its columns.
    std::uint64_t middle[max_limbs];
    std::memset(middle, 0, sizeof(std::uint64_t) * static_cast<std::size_t>(2 * h));
    add_rows(cols, a, h, b, h);
    add_rows(cols + static_cast<std::ptrdiff_t>(2) * h, a + h, na1, b + h, nb1);
    add_rows(middle, sum_a, h, sum_b, h);
    for (std::int32_t c = 0; c + 1 < 2 * h; ++c) middle[c] -= cols[c];
    for (std::int32_t c = 0; c + 1 < na1 + nb1; ++c) middle[c] -= cols[c + 2 * h];
    for (std::int32_t c = 0; c + 1 < 2 * h; ++c) cols[c + h] += middle[c];
}

#if CORE_SSE2_LOOPS
// cols[c] := the sum of a[i] * b[c - i] over the i where both limbs exist,
// for c < na + nb - 1; b_down holds b's limbs from the top down.
CORE_SSE2_TARGET void column_sums_sse2(std::uint64_t* cols, const limb* a, std::int32_t na, const limb* b_down,
                 std::int32_t nb) {
    for (std::int32_t c = 0; c + 1 < na + nb; ++c) {
        std::int32_t first = c - nb + 1 > 0 ? c - nb + 1 : 0;
        std::int32_t last = c < na - 1 ? c : na - 1;
        // b[c - i] stands at b_down[nb - 1 - c + i].
        cols[c] = dot_sse2(a + first, b_down + (nb - 1 - c + first), last - first + 1);
    }
}
#endif

// cols[0..n) := the limbs of the number they stand for, each below limb_base.
void carry_limbs(std::uint64_t* cols, std::int32_t n) {
    std::uint64_t carry = 0;
    for (std::int32_t c = 0; c < n; ++c) {
        std::uint64_t t = cols[c] + carry;
        carry = t / limb_base;
        cols[c] = t - carry * limb_base;
    }
}

// Digit i (from 0, the least significant first) of the number in limbs.
std::int32_t limb_digit(const std::uint64_t* limbs, std::int32_t i) {
    std::uint64_t v = limbs[i / limb_digits];
    for (std::int32_t k = i % limb_digits; k > 0; --k) v /= 10;
    return static_cast<std::int32_t>(v % 10);
}

}  // namespace

// Factors in limbs of eight digits, their products summed in 64-bit columns
// (a column sums at most max_limbs products below 10^16, and 2^64 would
// hold 1844 of them), then carried and split back into digits.
bool mul_long(std::int32_t* dst, std::int32_t dst_cap, const std::int32_t* a, const std::int32_t* b) {
    std::int32_t na = a[0];
    std::int32_t nb = b[0];
    if (nb == 0) {
        dst[0] = 0;
        return true;
    }
    if (na > mul_long_max || nb > mul_long_max) return false;
    std::int32_t la = (na + limb_digits - 1) / limb_digits;
    std::int32_t lb = (nb + limb_digits - 1) / limb_digits;
    // Zeroed as far as the limbs and the columns go (the split's columns
    // reach below 3 halves of the longer factor), so that no path can read
    // one never set. The SSE2 columns take b's limbs from the top down.
    limb limbs_a[max_limbs];
    limb limbs_b[max_limbs];
    std::uint64_t cols[2 * max_limbs];
    std::int32_t split_cols = 3 * (((la > lb ? la : lb) + 1) / 2);
    std::int32_t used_cols = la + lb > split_cols ? la + lb : split_cols;
    std::memset(limbs_a, 0, sizeof(limb) * static_cast<std::size_t>(la));
    std::memset(limbs_b, 0, sizeof(limb) * static_cast<std::size_t>(lb));
    std::memset(cols, 0, sizeof(std::uint64_t) * static_cast<std::size_t>(used_cols));
#if CORE_SSE2_LOOPS
    if (cpu::sse2()) {
        if (!to_limbs(limbs_a, 0, 1, a) || !to_limbs(limbs_b, lb - 1, -1, b)) return false;
        column_sums_sse2(cols, limbs_a, la, limbs_b, lb);
    } else {
        if (!to_limbs(limbs_a, 0, 1, a) || !to_limbs(limbs_b, 0, 1, b)) return false;
        product_columns(cols, limbs_a, la, limbs_b, lb);
    }
#else
    if (!to_limbs(limbs_a, 0, 1, a) || !to_limbs(limbs_b, 0, 1, b)) return false;
    product_columns(cols, limbs_a, la, limbs_b, lb);
#endif
    cols[la + lb - 1] = 0;
    carry_limbs(cols, la + lb);
    // The rows give na + nb - 1 elements, and one more when the product
    // has na + nb digits.
    std::int32_t n = na + nb - 1;
    if (limb_digit(cols, n) != 0) ++n;
    if (n > dst_cap) return false;
    std::int32_t i = 0;
    for (; i + limb_digits <= n; i += limb_digits) {
        std::uint32_t v = static_cast<std::uint32_t>(cols[i / limb_digits]);
        std::uint32_t high = v / 10000;
        put_four_digits(dst + i + 1, v - high * 10000);
        put_four_digits(dst + i + 5, high);
    }
    for (; i < n; ++i) dst[i + 1] = limb_digit(cols, i);
    dst[0] = n;
    return true;
}

void copy(std::int32_t* dst, const std::int32_t* src) {
    if (src[0] >= 0)
        std::memmove(dst, src, sizeof(std::int32_t) * static_cast<std::size_t>(src[0] + 1));
}

bool add(std::int32_t* dst, std::int32_t dst_cap, const std::int32_t* a, std::int32_t a_cap,
         const std::int32_t* b, std::int32_t b_cap) {
    std::int32_t n = a[0] > b[0] ? a[0] : b[0];
    if (n > dst_cap) return false;
    std::int32_t carry = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        std::int32_t t = (i <= a_cap ? a[i] : 0) + (i <= b_cap ? b[i] : 0) + carry;
        dst[i] = t % 10;
        carry = t / 10;
    }
    dst[0] = n;
    if (carry > 0) {
        if (n == dst_cap) return false;
        dst[0] = n + 1;
        dst[n + 1] = carry;
    }
    return true;
}

bool is_zero(const std::int32_t* x) {
    for (std::int32_t i = 1; i <= x[0]; ++i)
        if (x[i] != 0) return false;
    return true;
}

}  // namespace long_ops
