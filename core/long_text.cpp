// SPDX-License-Identifier: MIT
#include "long_text.h"

#include "cpu.h"

#include <bit>
#include <cstddef>
#include <cstring>
#if CORE_SSE2_LOOPS
#include <emmintrin.h>
#endif

#include "failure.h"
#include "run_error.h"

namespace long_ops {

namespace {

// x[0] := n, and x[1..n] := x[n..1].
void settle(std::int32_t* x, std::int32_t n) {
    x[0] = n;
    for (std::int32_t i = 1, j = n; i < j; ++i, --j) {
        std::int32_t t = x[i];
        x[i] = x[j];
        x[j] = t;
    }
}

}  // namespace

// The digits come most significant first and each must end up the least
// significant: they are taken in the order they come, on top of the digits
// held before (turned round first), and the whole is turned round once, at
// the end of the run or at a failure, before anyone can see it. A read error
// shows as the end of the run and is pending then.
void read_digits(std::int32_t* x, std::int32_t cap, text_file& f, digit_stop stop) {
    std::int32_t n = x[0];
    settle(x, n);
    bool full = false;
    n += take_digits(f, stop, x + 1 + n, cap - n, &full);
    if (full) {
        // The digit that has no room is read, as a character loop reads it.
        read_char(f);
        record_failure(capacity_failure);
    }
    settle(x, n);
    io_check();
}

namespace {

#if CORE_SSE2_LOOPS
// format_digits sixteen elements a block: turned round, narrowed with
// saturation (which keeps an element outside 0 to 9 outside), tested,
// stored. Returns how many were done, a multiple of 16.
CORE_SSE2_TARGET std::int32_t format_blocks_sse2(unsigned char* out, const std::int32_t* x, std::int32_t top,
                                                 std::int32_t limit) {
    std::int32_t m = 0;
    const __m128i nine = _mm_set1_epi16(9);
    const __m128i none = _mm_setzero_si128();
    const __m128i zero_char = _mm_set1_epi8('0');
    for (; limit - m >= 16; m += 16) {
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
#endif

// Machine words of characters, for the loop where there is no SSE2.
using word = std::uintptr_t;
constexpr std::int32_t word_size = sizeof(word);
constexpr word low_bytes = ~word{0} / 255;  // 0x0101...

// The word whose bytes in memory order are p[0], p[-1], ..., each element
// 0 to 15.
inline word pack_word(const std::int32_t* p) {
    word w = 0;
    for (std::int32_t k = 0; k < word_size; ++k) {
        std::int32_t shift = std::endian::native == std::endian::big ? 8 * (word_size - 1 - k) : 8 * k;
        w |= static_cast<word>(static_cast<std::uint32_t>(p[-k])) << shift;
    }
    return w;
}

// format_digits a machine word of characters at a time: the elements are
// taken while all of them are 0 to 15, as bytes of one word, which is then
// tested for 0 to 9 in one step and stored; eight elements a step first
// (two words on a 32-bit machine, one test of their range for both).
// Returns how many were done.
std::int32_t format_words(unsigned char* out, const std::int32_t* x, std::int32_t top, std::int32_t limit) {
    std::int32_t m = 0;
    constexpr std::int32_t words_a_step = 8 / word_size;
    for (; limit - m >= 8; m += 8) {
        const std::int32_t* p = x + top - m;
        // Each word built up from its most significant byte, the range of
        // all eight elements taken on the way.
        std::uint32_t any = 0;
        word w[words_a_step];
        for (std::int32_t j = 0; j < words_a_step; ++j) {
            word v = 0;
            for (std::int32_t k = 0; k < word_size; ++k) {
                std::int32_t at = j * word_size + (std::endian::native == std::endian::big ? k : word_size - 1 - k);
                std::uint32_t e = static_cast<std::uint32_t>(p[-at]);
                any |= e;
                v = v << 8 | e;
            }
            w[j] = v;
        }
        if (any > 15) break;
        word tens = 0;
        for (std::int32_t j = 0; j < words_a_step; ++j) tens |= w[j] + low_bytes * 6;
        // Bytes of 10 to 15 carry into bit 4 when 6 is added.
        if ((tens & (low_bytes * 0x10)) != 0) break;
        for (std::int32_t j = 0; j < words_a_step; ++j) {
            word text = w[j] + low_bytes * '0';
            std::memcpy(out + m + static_cast<std::ptrdiff_t>(j) * word_size, &text, sizeof text);
        }
    }
    for (; limit - m >= word_size; m += word_size) {
        const std::int32_t* p = x + top - m;
        std::uint32_t any = 0;
        for (std::int32_t k = 0; k < word_size; ++k) any |= static_cast<std::uint32_t>(p[-k]);
        if (any > 15) break;
        word w = pack_word(p);
        // Bytes of 10 to 15 carry into bit 4 when 6 is added.
        if (((w + low_bytes * 6) & (low_bytes * 0x10)) != 0) break;
        w += low_bytes * '0';
        std::memcpy(out + m, &w, sizeof w);
    }
    return m;
}

// out[0..m) := the characters of x[top], x[top - 1], ... for the longest run
// of elements 0 to 9 from x[top] down, m at most max and top; returns m.
std::int32_t format_digits(unsigned char* out, const std::int32_t* x, std::int32_t top, std::int32_t max) {
    std::int32_t limit = max < top ? max : top;
    std::int32_t m = 0;
#if CORE_SSE2_LOOPS
    if (cpu::sse2()) m = format_blocks_sse2(out, x, top, limit);
    else m = format_words(out, x, top, limit);
#else
    m = format_words(out, x, top, limit);
#endif
    for (; m < limit; ++m) {
        std::uint32_t e = static_cast<std::uint32_t>(x[top - m]);
        if (e > 9) break;
        out[m] = static_cast<unsigned char>('0' + e);
    }
    return m;
}

}  // namespace

// Into a file that is not a character device the elements' digits go
// straight into the buffer, a run at a time; the buffer is written out when
// it is full, exactly as element by element. Elsewhere, and for an element
// that is not a single digit, one write statement each.
void write(text_file& f, const std::int32_t* x) {
    std::int32_t i = x[0];
    while (i >= 1) {
        std::int32_t room = 0;
        unsigned char* out = output_room(f, &room);
        std::int32_t taken = out != nullptr ? format_digits(out, x, i, room) : 0;
        if (taken == 0) {
            write_int(f, x[i]);
            end_write(f);
            io_check();
            --i;
            continue;
        }
        commit_output(f, taken);
        io_check();
        i -= taken;
    }
}

void write_signed(text_file& f, const std::int32_t* x, bool negative) {
    if (negative && !is_zero(x)) {
        write_str(f, "-");
        end_write(f);
        io_check();
    }
    write(f, x);
}

}  // namespace long_ops
