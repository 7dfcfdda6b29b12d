// SPDX-License-Identifier: MIT
// Four decimal digits at once into elements, through a table of the digit
// pairs of 0 to 99, for the fast forms that turn wide values into elements.
#pragma once

#include <cstdint>
#include <cstring>

namespace fast {

// The two decimal digits of a value below 100 as two elements, the low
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
inline constexpr digit_pair_table digit_pairs = make_digit_pairs();

// dst[0..3] := the four decimal digits of v < 10000, the least significant first.
inline void put_four_digits(std::int32_t* dst, std::uint32_t v) {
    std::uint32_t high = (v * 5243) >> 19;  // v / 100 for v below 43699
    std::memcpy(dst, &digit_pairs.of[v - high * 100], sizeof(digit_pair));
    std::memcpy(dst + 2, &digit_pairs.of[high], sizeof(digit_pair));
}

// The four decimal digits of each value below 10000, the least
// significant first, a byte each: 40 KB, for the digits of whole limbs,
// each then a load and a store.
struct digit_quad_table {
    unsigned char of[10000][4];
};
constexpr digit_quad_table make_digit_quads() {
    digit_quad_table t{};
    for (std::int32_t v = 0; v < 10000; ++v)
        for (std::int32_t k = 0, p = 1; k < 4; ++k, p *= 10) t.of[v][k] = static_cast<unsigned char>(v / p % 10);
    return t;
}
inline constexpr digit_quad_table digit_quads = make_digit_quads();

// dst[0..7] := the eight decimal digits of v < 10^8, the least significant first.
inline void put_eight_digits(std::int32_t* dst, std::uint32_t v) {
    std::uint32_t high = v / 10000;
    const unsigned char* low_digits = digit_quads.of[v - high * 10000];
    const unsigned char* high_digits = digit_quads.of[high];
    for (std::int32_t k = 0; k < 4; ++k) dst[k] = low_digits[k];
    for (std::int32_t k = 0; k < 4; ++k) dst[4 + k] = high_digits[k];
}

}  // namespace fast
