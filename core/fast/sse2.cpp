// SPDX-License-Identifier: MIT
// The loops in SSE2 registers. This file alone is compiled for SSE2 (on
// i686 with -msse2 and a realigned stack, since 32-bit Windows keeps only
// 4-byte alignment); cpu calls it only where the CPU has SSE2. Nothing here
// is inline in a header that files compiled without SSE2 include, so that
// no code compiled for SSE2 can stand in for theirs (sse2_digits.h is for
// the SSE2 files alone).
//
// Speeds: the scans of the reading, the digit values of a run and its
// turn-round, the text of a number's digits, and on i686 the product of
// mul_long (its column sums,
// its digits into limbs and its limbs into digits; x86-64 takes
// limbs128.cpp's product). Runs on x86-64, and on i686 where the CPU has
// SSE2. Earns (bench/run jobs, callgrind instructions of the whole process,
// with this file's form and with the words set's in its place):
//   the scans        x86-64  bigscale_letters  9.16 M against 11.41 M
//                    i686    bigscale_letters 10.40 M against 21.82 M
//   the digits' text x86-64  bigprod_1000     0.160 M against 0.177 M
//                    i686    bigprod_1000     0.195 M against 0.209 M,
//                    kept for bigprod's target, at most 1.5 times the
//                    floor's instructions; the running products' text is
//                    the core's own
//   the column sums  i686    bigprod_1000     0.207 M against 0.250 M
//                             bigprod_500      0.166 M against 0.178 M
//   the product's digits into limbs and limbs into digits, each kept for
//   bigprod's target (at most 1.5 times the floor's instructions):
//                    i686    bigprod_1000     0.207 M against 0.214 M and
//                                             against 0.211 M
//   (measured with the carry's quotients in 32-bit pieces; with their
//   double estimate bigprod_1000 is 0.202 M)
//   the turn-round of a digit run, on i686 (x86-64 compiles the portable
//   loop into SSE2 itself), kept for bigprod's target (1.47 times the
//   floor with it, 1.52 without):
//                    i686    bigprod_1000     0.195 M against 0.200 M
//   the digit values x86-64  bigprod_1000     0.211 M against 0.217 M
//                    i686    bigprod_1000     0.258 M against 0.265 M,
//                    kept for bigprod's target, at most twice the floor's
//                    instructions (1.96 with them, 2.01 without, x86-64)
// Bounds: sixteen bytes a block; the column sums take limbs below 2^32,
// each a product below 2^64, at most max_limbs = 256 of them a column
// (below 2^64 with room for 1844); the bounds of the digits' lanes at
// each function.
#include "sse2.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "bytes.h"
#include "limbs.h"
#include "sse2_digits.h"

namespace fast::sse2 {

namespace {

using byte_block = unsigned char __attribute__((vector_size(16)));
constexpr std::int32_t block_size = 16;

// The index of the first marked byte of a 16-bit mask of the bytes.
std::int32_t first_marked(std::uint32_t mask) { return __builtin_ctz(mask); }

// Four blocks at a time while nothing in them matters, then block by block:
// a mask of the bytes that matter. Returns the first byte that matters, or
// where the whole blocks end.
template <bool digits>
std::int32_t scan(const unsigned char* b, std::int32_t from, std::int32_t to, unsigned char stop) {
    const __m128i a = _mm_set1_epi8(static_cast<char>(stop));
    const __m128i z = _mm_set1_epi8(static_cast<char>(bytes::ctrl_z));
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    std::int32_t i = from;
    auto marks = [&](__m128i v) {
        __m128i m = _mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, z));
        if constexpr (digits) {
            __m128i d = _mm_sub_epi8(v, zero);
            m = _mm_or_si128(m, _mm_cmpeq_epi8(_mm_min_epu8(d, nine), d));
        }
        return m;
    };
    for (; to - i >= 4 * block_size; i += 4 * block_size) {
        const __m128i* p = reinterpret_cast<const __m128i*>(b + i);
        __m128i any = _mm_or_si128(_mm_or_si128(marks(_mm_loadu_si128(p)), marks(_mm_loadu_si128(p + 1))),
                                   _mm_or_si128(marks(_mm_loadu_si128(p + 2)), marks(_mm_loadu_si128(p + 3))));
        if (_mm_movemask_epi8(any) != 0) break;
    }
    for (; to - i >= block_size; i += block_size) {
        std::uint32_t mask = static_cast<std::uint32_t>(
            _mm_movemask_epi8(marks(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)))));
        if (mask != 0) return i + first_marked(mask);
    }
    return i;
}

// The column sums of the schoolbook product, twelve columns at a time in
// six registers of two 64-bit lanes (with the factor's and a scratch one,
// the eight SSE registers of 32-bit x86): for each limb a[i] that reaches the
// block, its value in both lanes of a register times b's limbs for the
// twelve columns (b[c - i], b[c + 1 - i], ...), two products an instruction.
// b's limbs are laid out once as 64-bit lanes between block zero lanes on
// each side, so that a block reads zeros for its columns' missing limbs and
// its columns past the product's last, which are 0.
void schoolbook_columns(std::uint64_t* cols, const limbs::limb* a, std::int32_t na, const limbs::limb* b,
                        std::int32_t nb) {
    constexpr std::int32_t block = 12;
    static_assert((2 * limbs::max_limbs - 1 + block - 1) / block * block <= limbs::column_room,
                  "the last block's columns must fit");
    alignas(16) std::uint64_t lanes[limbs::max_limbs + 2 * block];
    alignas(16) std::uint64_t a_twice[2 * limbs::max_limbs];
    for (std::int32_t j = 0; j < block; ++j) lanes[j] = 0;
    for (std::int32_t j = 0; j < nb; ++j) lanes[block + j] = static_cast<std::uint32_t>(b[j]);
    for (std::int32_t j = nb + block; j < nb + 2 * block; ++j) lanes[j] = 0;
    for (std::int32_t i = 0; i < na; ++i) {
        std::uint64_t* at = a_twice + static_cast<std::ptrdiff_t>(i) * 2;
        at[0] = at[1] = static_cast<std::uint32_t>(a[i]);
    }
    for (std::int32_t c = 0; c + 1 < na + nb; c += block) {
        std::int32_t first = c - nb + 1 > 0 ? c - nb + 1 : 0;
        std::int32_t last = c + block - 1 < na - 1 ? c + block - 1 : na - 1;
        __m128i s0 = _mm_setzero_si128();
        __m128i s1 = _mm_setzero_si128();
        __m128i s2 = _mm_setzero_si128();
        __m128i s3 = _mm_setzero_si128();
        __m128i s4 = _mm_setzero_si128();
        __m128i s5 = _mm_setzero_si128();
        const std::uint64_t* y = lanes + block + c - first;
        const std::uint64_t* x_end = a_twice + static_cast<std::ptrdiff_t>(last + 1) * 2;
#pragma GCC unroll 4
        for (const std::uint64_t* xp = a_twice + static_cast<std::ptrdiff_t>(first) * 2; xp != x_end; xp += 2, --y) {
            __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(xp));
            const __m128i* v = reinterpret_cast<const __m128i*>(y);
            s0 = _mm_add_epi64(s0, _mm_mul_epu32(_mm_loadu_si128(v), x));
            s1 = _mm_add_epi64(s1, _mm_mul_epu32(_mm_loadu_si128(v + 1), x));
            s2 = _mm_add_epi64(s2, _mm_mul_epu32(_mm_loadu_si128(v + 2), x));
            s3 = _mm_add_epi64(s3, _mm_mul_epu32(_mm_loadu_si128(v + 3), x));
            s4 = _mm_add_epi64(s4, _mm_mul_epu32(_mm_loadu_si128(v + 4), x));
            s5 = _mm_add_epi64(s5, _mm_mul_epu32(_mm_loadu_si128(v + 5), x));
        }
        __m128i* to = reinterpret_cast<__m128i*>(cols + c);
        _mm_storeu_si128(to, s0);
        _mm_storeu_si128(to + 1, s1);
        _mm_storeu_si128(to + 2, s2);
        _mm_storeu_si128(to + 3, s3);
        _mm_storeu_si128(to + 4, s4);
        _mm_storeu_si128(to + 5, s5);
    }
}

// to_limbs sixteen elements at a time, two limbs a step; the rest one by one.
std::int32_t to_limbs(limbs::limb* limbs, const std::int32_t* x, std::int32_t n) {
    sse2_digits::seen_range seen;
    std::int32_t m = 0;
    for (; n - m >= 2 * limbs::limb_digits; m += 2 * limbs::limb_digits) {
        __m128i two = sse2_digits::two_limbs(x + m, &seen);
        limbs::limb* to = limbs + m / limbs::limb_digits;
        if constexpr (sizeof(limbs::limb) == 8) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi32(two, _mm_setzero_si128()));
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to), two);
        }
    }
    if (sse2_digits::any_no_digit(seen)) return -1;
    std::int32_t rest = limbs::to_limbs(limbs + m / limbs::limb_digits, x + m, n - m);
    return rest < 0 ? -1 : m / limbs::limb_digits + rest;
}

// limb_digits_of two limbs at a time, each in a 64-bit lane: split into
// quads by a multiply by 2^45 / 10^4 (rounded up, exact for any 32-bit
// value), the quads into pairs by 2^19 / 10^2 (exact below 43699), the
// pairs into digits by 2^16 / 10 (exact below 100, and its fraction times
// 10 is the low digit), each in the lanes it fits, then widened to
// elements; the last limb, if odd, the plain way.
void limb_digits_of(std::int32_t* out, const std::uint64_t* limbs, std::int32_t count) {
    const __m128i by_ten_thousand = _mm_set1_epi32(static_cast<std::int32_t>(3518437209U));
    const __m128i ten_thousand = _mm_set1_epi32(10000);
    const __m128i by_hundred = _mm_set1_epi16(5243);
    const __m128i hundred = _mm_set1_epi32(100);  // 100 and 0 in each pair of 16-bit lanes
    const __m128i by_ten = _mm_set1_epi16(6554);
    const __m128i ten = _mm_set1_epi16(10);
    const __m128i none = _mm_setzero_si128();
    std::int32_t j = 0;
    constexpr auto two_limbs = static_cast<std::ptrdiff_t>(limbs::limb_digits) * 2;
    for (; count - j >= 2; j += 2, out += two_limbs) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(limbs + j));
        __m128i high = _mm_srli_epi64(_mm_mul_epu32(v, by_ten_thousand), 45);
        __m128i low = _mm_sub_epi64(v, _mm_mul_epu32(high, ten_thousand));
        __m128i quads = _mm_or_si128(low, _mm_slli_epi64(high, 32));
        __m128i pair_high = _mm_srli_epi16(_mm_mulhi_epu16(quads, by_hundred), 3);
        __m128i pair_low = _mm_sub_epi32(quads, _mm_madd_epi16(pair_high, hundred));
        __m128i pairs = _mm_or_si128(pair_low, _mm_slli_epi32(pair_high, 16));
        // A pair p times 6554 is p / 10 in its high 16 bits and, in its low
        // 16 bits, a fraction that times 10 gives p mod 10 in its high ones.
        __m128i digit_high = _mm_mulhi_epu16(pairs, by_ten);
        __m128i digit_low = _mm_mulhi_epu16(_mm_mullo_epi16(pairs, by_ten), ten);
        __m128i digits = _mm_or_si128(digit_low, _mm_slli_epi16(digit_high, 8));
        __m128i first = _mm_unpacklo_epi8(digits, none);
        __m128i second = _mm_unpackhi_epi8(digits, none);
        __m128i* to = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(to, _mm_unpacklo_epi16(first, none));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(first, none));
        _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(second, none));
        _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(second, none));
    }
    if (j < count) limbs::limb_digits_of(out, limbs + j, count - j);
}

}  // namespace

std::int32_t skip_to_stop(const unsigned char* b, std::int32_t from, std::int32_t to, unsigned char stop) {
    return scan<false>(b, from, to, stop);
}

std::int32_t skip_to_digit(const unsigned char* b, std::int32_t from, std::int32_t to, unsigned char stop) {
    return scan<true>(b, from, to, stop);
}

// Sixteen bytes a block while they are all digits, widened to elements.
std::int32_t digit_values(std::int32_t* out, const unsigned char* b, std::int32_t max) {
    std::int32_t m = 0;
    const __m128i zero_char = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i none = _mm_setzero_si128();
    for (; max - m >= block_size; m += block_size) {
        __m128i d = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + m)), zero_char);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, nine), d)) != 0xFFFF) break;
        __m128i low = _mm_unpacklo_epi8(d, none);
        __m128i high = _mm_unpackhi_epi8(d, none);
        __m128i* to = reinterpret_cast<__m128i*>(out + m);
        _mm_storeu_si128(to, _mm_unpacklo_epi16(low, none));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(low, none));
        _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(high, none));
        _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(high, none));
    }
    return m;
}

// Sixteen elements a block: turned round, narrowed with saturation (which
// keeps an element outside 0 to 9 outside), tested, stored.
std::int32_t digit_text(unsigned char* out, const std::int32_t* x, std::int32_t top, std::int32_t max) {
    std::int32_t limit = max < top ? max : top;
    std::int32_t m = 0;
    const __m128i nine = _mm_set1_epi16(9);
    const __m128i none = _mm_setzero_si128();
    const __m128i zero_char = _mm_set1_epi8('0');
    for (; limit - m >= block_size; m += block_size) {
        const std::int32_t* p = x + top - m - 15;
        __m128i e0 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 0x1B);
        __m128i e1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)), 0x1B);
        __m128i e2 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 0x1B);
        __m128i e3 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 0x1B);
        __m128i first = _mm_packs_epi32(e3, e2);
        __m128i second = _mm_packs_epi32(e1, e0);
        __m128i bad = _mm_or_si128(_mm_cmpgt_epi16(_mm_max_epi16(first, second), nine),
                                   _mm_cmplt_epi16(_mm_min_epi16(first, second), none));
        if (_mm_movemask_epi8(bad) != 0) break;
        __m128i text = _mm_add_epi8(_mm_packus_epi16(first, second), zero_char);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + m), text);
    }
    return m;
}

// Eight elements from each end a step, four a register, each register
// turned round and stored at the other end.
std::int32_t reverse_steps(std::int32_t* x, std::int32_t n) {
    std::int32_t k = 0;
    for (; n - 2 * k >= 16; k += 8) {
        __m128i* low = reinterpret_cast<__m128i*>(x + k);
        __m128i* high = reinterpret_cast<__m128i*>(x + (n - 8 - k));
        __m128i l0 = _mm_loadu_si128(low);
        __m128i l1 = _mm_loadu_si128(low + 1);
        __m128i h0 = _mm_loadu_si128(high);
        __m128i h1 = _mm_loadu_si128(high + 1);
        _mm_storeu_si128(low, _mm_shuffle_epi32(h1, 0x1B));
        _mm_storeu_si128(low + 1, _mm_shuffle_epi32(h0, 0x1B));
        _mm_storeu_si128(high, _mm_shuffle_epi32(l1, 0x1B));
        _mm_storeu_si128(high + 1, _mm_shuffle_epi32(l0, 0x1B));
    }
    return k;
}

std::int32_t mul_long_digits(std::int32_t* out, const std::int32_t* a, std::int32_t na, const std::int32_t* b,
                             std::int32_t nb) {
    return limbs::product_digits(out, a, na, b, nb, to_limbs, schoolbook_columns, limb_digits_of);
}

}  // namespace fast::sse2
