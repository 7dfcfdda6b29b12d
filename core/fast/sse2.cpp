// SPDX-License-Identifier: MIT
// The loops in SSE2 registers. This file alone is compiled for SSE2 (on
// i686 with -msse2 and a realigned stack, since 32-bit Windows keeps only
// 4-byte alignment); cpu calls it only where the CPU has SSE2. Nothing here
// is inline in a header that other files share, so that no code compiled
// for SSE2 can stand in for theirs.
//
// Speeds: the scans of the reading, the digit values of a run, the text of
// a number's digits, the column sums of mul_long (i686 only). Runs on x86-64, and on i686
// where the CPU has SSE2. Earns (bench/run jobs, callgrind instructions of the whole process,
// with this file's form and with the words set's in its place):
//   the scans        x86-64  bigscale_letters  9.16 M against 11.41 M
//                    i686    bigscale_letters 10.40 M against 21.82 M
//   the digits' text x86-64  bigpow_2_3321    18.96 M against 25.58 M
//                    i686    bigpow_2_3321    18.85 M against 24.51 M
//   the column sums  i686    bigprod_1000     0.253 M against 0.261 M (3 %;
//                    x86-64 takes limbs128.cpp's product instead)
//   the digit values x86-64  bigprod_1000     0.211 M against 0.217 M
//                    i686    bigprod_1000     0.258 M against 0.265 M,
//                    kept for bigprod's target, at most twice the floor's
//                    instructions (1.96 with them, 2.01 without, x86-64)
// Bounds: sixteen bytes a block; the column sums take limbs below 2^32.
#include "sse2.h"

#include <emmintrin.h>

#include <cstring>

#include "bytes.h"
#include "limbs.h"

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

// The sum of a[i] * b[i] for i < n, every value below 2^32: four products
// a step, in two 64-bit lanes each.
std::uint64_t dot(const limbs::limb* a, const limbs::limb* b, std::int32_t n) {
    std::int32_t i = 0;
    __m128i s0 = _mm_setzero_si128();
    __m128i s1 = _mm_setzero_si128();
    for (; n - i >= 4; i += 4) {
        const __m128i* pa = reinterpret_cast<const __m128i*>(a + i);
        const __m128i* pb = reinterpret_cast<const __m128i*>(b + i);
        if constexpr (sizeof(limbs::limb) == 8) {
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

// The column sums of the schoolbook product by columns, each one dot
// product of a's limbs with b's from the top down.
void schoolbook_columns(std::uint64_t* cols, const limbs::limb* a, std::int32_t na, const limbs::limb* b, std::int32_t nb) {
    limbs::limb b_down[limbs::max_limbs];
    for (std::int32_t j = 0; j < nb; ++j) b_down[j] = b[nb - 1 - j];
    for (std::int32_t c = 0; c + 1 < na + nb; ++c) {
        std::int32_t first = c - nb + 1 > 0 ? c - nb + 1 : 0;
        std::int32_t last = c < na - 1 ? c : na - 1;
        // b[c - i] stands at b_down[nb - 1 - c + i].
        cols[c] = dot(a + first, b_down + (nb - 1 - c + first), last - first + 1);
    }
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

std::int32_t mul_long_digits(std::int32_t* out, const std::int32_t* a, std::int32_t na, const std::int32_t* b,
                             std::int32_t nb) {
    return limbs::product_digits(out, a, na, b, nb, schoolbook_columns);
}

}  // namespace fast::sse2
