// SPDX-License-Identifier: MIT
// Which form of each of the core's hot loops runs. The portable forms, in
// long_num.cpp, text_file.cpp and long_text.cpp, are the definition and are
// always built; a fast form (core/fast/) does the same work in fewer
// instructions, on the builds whose CMake lists compile it and where the
// CPU can run it. The forms are chosen once, at the first use, and this is
// the one place that knows which exist: the core asks chosen() and nothing
// else.
#pragma once

#include <cstdint>

namespace cpu {

// The fast forms of the hot loops; an entry is null where the portable form
// alone runs. Each prefix form takes a first part of the work and says how
// far it got; the portable loop in the core goes on from there, so what a
// fast form leaves is done the portable way.
struct forms {
    const char* name;  // "portable", "words", "sse2": the set, for the tests

    // out[j] := b[j] - '0' for j < m, where b[0..m) are decimal digits and
    // m is at most max; returns m.
    std::int32_t (*digit_values)(std::int32_t* out, const unsigned char* b, std::int32_t max);

    // An index i from from to to such that no byte of b[from, i) is 26 or
    // stop (a CR or an LF); the byte loop of the core goes on from i.
    std::int32_t (*skip_to_stop)(const unsigned char* b, std::int32_t from, std::int32_t to, unsigned char stop);

    // The same, where also no byte of b[from, i) is a decimal digit.
    std::int32_t (*skip_to_digit)(const unsigned char* b, std::int32_t from, std::int32_t to, unsigned char stop);

    // out[j] := '0' + x[top - j] for j < m, where x[top - m + 1 .. top] are
    // all 0 to 9 and m is at most max and top; returns m.
    std::int32_t (*digit_text)(unsigned char* out, const std::int32_t* x, std::int32_t top, std::int32_t max);

    // mul_small's steps for dst[1..i) from src[1..i) and k, from the carry
    // 0: each t := src[j] * k + carry, dst[j] := t mod 10, carry := t div 10;
    // returns i (1 to n + 1) and the carry into element i.
    std::int32_t (*mul_small_steps)(std::int32_t* dst, const std::int32_t* src, std::int32_t n, std::int64_t k,
                                    std::int64_t* carry);

    // out[0..na + nb - 1) := the digits of a[0..na) times b[0..nb) (digits,
    // the least significant first, na + nb at least 2) below the top place;
    // returns the digit of the top place na + nb - 1, or -1 when an element
    // of a factor is no digit 0 to 9. The factors have at most 2048 digits.
    std::int32_t (*mul_long_digits)(std::int32_t* out, const std::int32_t* a, std::int32_t na, const std::int32_t* b,
                                    std::int32_t nb);

    // limbs_times (long_num.h), the whole of it: limb[0..used) := limb[0..used)
    // * k in limbs below 10^8, k at most 2^31; returns the carry out.
    std::uint32_t (*limbs_times)(std::uint32_t* limb, std::int32_t used, std::uint32_t k);

    // The first steps of turning x[0..n) round: x[k] and x[n - 1 - k]
    // swapped for k < m, m at most n / 2; returns m.
    std::int32_t (*reverse_steps)(std::int32_t* x, std::int32_t n);
};

namespace detail {
extern const forms* current;
const forms* choose_first();
}  // namespace detail

// The forms in use: at the first call the fastest set the build has and
// the CPU can run.
inline const forms& chosen() {
    const forms* f = detail::current;
    return f != nullptr ? *f : *detail::choose_first();
}

// How many sets of forms this build has and this CPU can run; form(i) for
// i below that is each, the portable set (index 0) first and the one chosen
// at the start last. For the tests, which run each against the portable one.
std::int32_t form_count();
const forms& form(std::int32_t i);

// From now on the set form(i), for i below form_count().
void choose(std::int32_t i);

}  // namespace cpu
