// SPDX-License-Identifier: MIT
// The byte loops of the reading and the writing a machine word at a time:
// 8 bytes on a 64-bit machine, 4 on a 32-bit one, of either byte order.
//
// Speeds: the scans under take_digits and skip_line, the digit values of a
// run and its turn-round, and the text of a number's digits. Runs on every
// build but the portable one: the only fast forms of these loops on
// machines without SSE2 (i686 without it, s390x, any other).
// Earns (bench/run jobs, callgrind instructions of the whole process, with
// this file's form and with the portable one in its place):
//   the scans        i686 plain  bigscale_letters  21.8 M against 110.5 M;
//                    a byte marked by the quick test is then found at a
//                    few operations: bigscale_words 19.3 M, bigprod_words
//                    19.2 M against 20.5 M with the exact masks of before
//   the digit values i686 plain  bigprod_1000      0.219 M against 0.230 M
//                    (4.7 %), kept for bigprod's target on the plain
//                    loops, 1.6 times the floor's instructions (1.66 with
//                    every form of this file and limbs.cpp; not reached);
//                    each word's values two bytes at a time from its low
//                    end: against 0.2199 M taking each byte by its shift
//   (the rest measured before that last step)
//   the digits' text i686 plain  bigprod_1000      0.220 M against 0.228 M
//                    (3.7 %), kept for the same target; each group of
//                    eight elements tested where they stand and then
//                    read again into words: against 0.2225 M with the
//                    words built first and tested after
//   the turn-round   i686 plain  bigprod_1000      0.220 M against 0.223 M
//                    (1.5 %), kept for the same target
// Bounds: a word holds 4 or 8 bytes; no byte that matters escapes the masks
// below, for any byte value, and where a borrow crosses from one byte into
// the next it runs from a byte that matters to a later one, so the first
// marked byte is the first that matters.
#include "words.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>

#include "bytes.h"

namespace fast::words {

namespace {

using word = std::uintptr_t;
constexpr std::int32_t word_size = sizeof(word);
constexpr word low_bytes = ~word{0} / 255;  // 0x0101...
constexpr word high_bits = low_bytes * 0x80;
constexpr word low_bits = low_bytes * 0x7F;

// The index of the first marked byte of the word w (a mask with one), by
// the order of the bytes in memory.
std::int32_t first_marked_byte(word w) {
    if constexpr (std::endian::native == std::endian::little) return std::countr_zero(w) / 8;
    else return std::countl_zero(w) / 8;
}

// Every byte of v below n (1 to 128) marked with its high bit, and perhaps
// bytes above one that is below n in memory order: a borrow starts only at
// a byte below n and runs only upwards, so the first marked byte is always
// one below n. On a big-endian machine upwards is backwards in memory:
// there every mark is made exact.
constexpr word below_first(word v, unsigned char n) {
    if constexpr (std::endian::native == std::endian::little) {
        return (v - low_bytes * n) & ~v & high_bits;
    } else {
        word low = v & low_bits;
        return ~(low + low_bytes * (0x80 - n)) & ~v & high_bits;
    }
}

// The bytes of w that matter (26, stop, or a decimal digit when digits is
// set) marked with their high bits; the first marked byte is the first
// that matters.
template <bool digits>
word bytes_that_matter(word w, word stops) {
    word marks = below_first(w ^ stops, 1) | below_first(w ^ (low_bytes * bytes::ctrl_z), 1);
    // x is a digit when x ^ 0x30 is below 10.
    if constexpr (digits) marks |= below_first(w ^ (low_bytes * '0'), 10);
    return marks;
}

// The quick tests, two operations a word: not 0 in the high bits when
// some byte of w may matter; a word without a mark holds no byte that
// matters. A byte y below n makes y - n wrap, setting its high bit, and
// borrows from the byte above, which may mark that one too (a mark above a
// true one, never where there is none); a byte from 0x80 + n up is marked
// too, and then tested exactly.
//
// For the digits: x ^ 0x10 is below 0x2A for the bytes below 0x20 (26, CR,
// LF among them) and the digits (0x30 to 0x39 become 0x20 to 0x29); blanks,
// signs, letters and : ; < = > ? (which become 0x2A to 0x2F) pass.
constexpr word maybe_digit_or_control(word w) { return (w ^ (low_bytes * 0x10)) - low_bytes * 0x2A; }
// For the stops alone: the bytes below 0x1B (26, CR, LF, the other
// control bytes).
constexpr word maybe_control(word w) { return w - low_bytes * 0x1B; }

template <bool digits>
constexpr word maybe_matters(word w) {
    if constexpr (digits) return maybe_digit_or_control(w);
    else return maybe_control(w);
}

// Whether the quick test marks the stop byte, as it must to be used.
template <bool digits>
constexpr bool quick_test_sees(unsigned char stop) {
    if constexpr (digits) return (stop ^ 0x10) < 0x2A;
    else return stop < 0x1B;
}

// True, with *found := the first byte that matters in the word at b + at,
// when there is one.
template <bool digits>
bool find_in_word(const unsigned char* b, std::int32_t at, word stops, std::int32_t* found) {
    word w;
    std::memcpy(&w, b + at, sizeof w);
    word marks = bytes_that_matter<digits>(w, stops);
    if (marks == 0) return false;
    *found = at + first_marked_byte(marks);
    return true;
}

// Four words in a step, passed over at a few operations a word when the
// quick test marks none of them (letters, blanks, signs), and otherwise
// each marked word tested exactly (a line end in a number's line, a
// digit); then the last whole words. Returns the first byte that matters,
// or where the whole words end.
template <bool digits>
std::int32_t scan(const unsigned char* b, std::int32_t from, std::int32_t to, unsigned char stop) {
    const word stops = low_bytes * stop;
    std::int32_t i = from;
    // A stop byte the quick test does not see (none the layer uses) turns it
    // off: every word is then tested exactly, below.
    if (quick_test_sees<digits>(stop) && to - i >= 4 * word_size) {
        constexpr std::ptrdiff_t ws = word_size;
        const unsigned char* p = b + i;
        const unsigned char* last = b + to - 4 * ws;
        for (; p <= last; p += 4 * ws) {
            word w0, w1, w2, w3;
            std::memcpy(&w0, p, sizeof w0);
            std::memcpy(&w1, p + ws, sizeof w1);
            std::memcpy(&w2, p + 2 * ws, sizeof w2);
            std::memcpy(&w3, p + 3 * ws, sizeof w3);
            word marks = maybe_matters<digits>(w0) | maybe_matters<digits>(w1) | maybe_matters<digits>(w2) |
                         maybe_matters<digits>(w3);
            if ((marks & high_bits) == 0) [[likely]]
                continue;
            // Each marked word tested exactly.
            std::int32_t at = static_cast<std::int32_t>(p - b);
            for (std::int32_t k = 0; k < 4; ++k) {
                word v;
                std::memcpy(&v, p + k * ws, sizeof v);
                if ((maybe_matters<digits>(v) & high_bits) != 0 &&
                    find_in_word<digits>(b, at + k * word_size, stops, &i))
                    return i;
            }
        }
        i = static_cast<std::int32_t>(p - b);
    }
    for (; to - i >= word_size; i += word_size)
        if (find_in_word<digits>(b, i, stops, &i)) return i;
    return i;
}

}  // namespace

std::int32_t skip_to_stop(const unsigned char* b, std::int32_t from, std::int32_t to, unsigned char stop) {
    return scan<false>(b, from, to, stop);
}

std::int32_t skip_to_digit(const unsigned char* b, std::int32_t from, std::int32_t to, unsigned char stop) {
    return scan<true>(b, from, to, stop);
}

// A word at a time while its bytes are all digits.
std::int32_t digit_values(std::int32_t* out, const unsigned char* b, std::int32_t max) {
    std::int32_t m = 0;
    for (; max - m >= word_size; m += word_size) {
        word w;
        std::memcpy(&w, b + m, sizeof w);
        // Digits become their values 0 to 9: no high nibble, and no carry
        // into it when 6 is added.
        word v = w ^ (low_bytes * '0');
        if (((v | (v + low_bytes * 6)) & (low_bytes * 0xF0)) != 0) break;
        // Two bytes at a time from the low end, each pair's low and high byte.
        if constexpr (std::endian::native == std::endian::little) {
            for (std::int32_t k = 0; k < word_size; k += 2, v >>= 16) {
                auto pair = static_cast<std::uint16_t>(v);
                out[m + k] = pair & 0xFF;
                out[m + k + 1] = pair >> 8;
            }
        } else {
            // Byte k in memory order is the k-th from the high end.
            for (std::int32_t k = 0; k < word_size; ++k)
                out[m + k] = static_cast<std::int32_t>((v >> (8 * (word_size - 1 - k))) & 0xFF);
        }
    }
    return m;
}

// Eight elements a step (two words on a 32-bit machine): each tested for 0
// to 9 (a compare with the element in memory and a branch never taken),
// then, after a signal fence that keeps the compiler from holding the
// eight in registers it lacks, read again as the bytes of words, stored.
std::int32_t digit_text(unsigned char* out, const std::int32_t* x, std::int32_t top, std::int32_t max) {
    std::int32_t limit = max < top ? max : top;
    std::int32_t m = 0;
    constexpr std::int32_t words_a_step = 8 / word_size;
    for (; limit - m >= 8; m += 8) {
        const std::int32_t* p = x + top - m;
#pragma GCC unroll 8
        for (std::int32_t k = 0; k < 8; ++k)
            if (static_cast<std::uint32_t>(p[-k]) > 9) return m;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        // Each word built up from its most significant byte.
        for (std::int32_t j = 0; j < words_a_step; ++j) {
            word v = 0;
            for (std::int32_t k = 0; k < word_size; ++k) {
                std::int32_t at = j * word_size + (std::endian::native == std::endian::big ? k : word_size - 1 - k);
                v = v << 8 | static_cast<std::uint32_t>(p[-at]);
            }
            word text = v + low_bytes * '0';
            std::memcpy(out + m + static_cast<std::ptrdiff_t>(j) * word_size, &text, sizeof text);
        }
    }
    return m;
}

// Eight elements from each end a step, each pair swapped through two
// registers: two loads and two stores a pair, with the steps' bookkeeping
// shared by eight.
std::int32_t reverse_steps(std::int32_t* x, std::int32_t n) {
    std::int32_t* low = x;
    std::int32_t* high = x + n;
    std::int32_t k = 0;
    for (; n - 2 * k >= 16; k += 8, low += 8, high -= 8) {
        for (std::int32_t j = 0; j < 8; ++j) {
            std::int32_t a = low[j];
            std::int32_t b = high[-1 - j];
            low[j] = b;
            high[-1 - j] = a;
        }
    }
    return k;
}

}  // namespace fast::words
