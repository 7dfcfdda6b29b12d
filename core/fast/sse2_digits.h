// SPDX-License-Identifier: MIT
// Sixteen digit elements at once into two limbs of eight digits, in SSE2
// registers. Only the files compiled for SSE2 (those of core_fast_sse2)
// include this, so that no code built for SSE2 can stand in for another
// file's.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace fast::sse2_digits {

// The largest and the smallest 16-bit lane of the elements seen so far.
struct seen_range {
    __m128i most = _mm_setzero_si128();
    __m128i least = _mm_setzero_si128();
};

// The limbs of x[0..8) and x[8..16) (each the least significant digit
// first) in the 32-bit lanes 0 and 1. The elements are narrowed to 16 bits
// with saturation, which keeps one outside 0 to 9 outside for any_no_digit,
// then made pairs, quads and eights by multiply-adds of neighbouring lanes:
// 99, 9999 and 99999999 fit the lanes they are made in (16, 16 and 32 bits).
inline __m128i two_limbs(const std::int32_t* x, seen_range* seen) {
    const __m128i tens = _mm_set1_epi32(10 << 16 | 1);
    const __m128i hundreds = _mm_set1_epi32(100 << 16 | 1);
    const __m128i ten_thousands = _mm_set1_epi32(10000 << 16 | 1);
    const auto* p = reinterpret_cast<const __m128i*>(x);
    __m128i d0 = _mm_packs_epi32(_mm_loadu_si128(p), _mm_loadu_si128(p + 1));
    __m128i d1 = _mm_packs_epi32(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3));
    seen->most = _mm_max_epi16(seen->most, _mm_max_epi16(d0, d1));
    seen->least = _mm_min_epi16(seen->least, _mm_min_epi16(d0, d1));
    __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(d0, tens), _mm_madd_epi16(d1, tens));
    __m128i quads = _mm_madd_epi16(pairs, hundreds);
    return _mm_madd_epi16(_mm_packs_epi32(quads, quads), ten_thousands);
}

// Whether an element seen was outside 0 to 9.
inline bool any_no_digit(const seen_range& seen) {
    __m128i bad = _mm_or_si128(_mm_cmpgt_epi16(seen.most, _mm_set1_epi16(9)),
                               _mm_cmplt_epi16(seen.least, _mm_setzero_si128()));
    return _mm_movemask_epi8(bad) != 0;
}

}  // namespace fast::sse2_digits
