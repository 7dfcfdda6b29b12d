// SPDX-License-Identifier: MIT
// Exact results from GMP, through its C++ class, and the text of a number as
// the tools write it: the oracle of the unit and end-to-end tests and of the
// fuzz targets.
#pragma once

#include <gmpxx.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace support {

// The value of a run of decimal digits; no digit at all is 0.
inline mpz_class value_of(std::string_view digits) {
    return digits.empty() ? mpz_class(0) : mpz_class(std::string(digits), 10);
}

// The decimal digits of the absolute value, padded on the left with zeros to
// width; a zero value has no significant digit, so with width 0 it is "".
inline std::string padded(const mpz_class& v, std::size_t width = 1) {
    std::string s = v == 0 ? std::string() : mpz_class(abs(v)).get_str(10);
    return s.size() < width ? std::string(width - s.size(), '0') + s : s;
}

// The same with a minus in front of a negative value.
inline std::string signed_padded(const mpz_class& v, std::size_t width = 1) {
    std::string text = v < 0 ? "-" : "";
    return text.append(padded(v, width));
}

// How many decimal digits the value has; 1 for zero.
inline std::size_t digit_count(const mpz_class& v) { return v == 0 ? 1 : padded(v).size(); }

inline mpz_class power(const mpz_class& base, unsigned long exponent) {
    mpz_class p;
    mpz_pow_ui(p.get_mpz_t(), base.get_mpz_t(), exponent);
    return p;
}

inline mpz_class factorial(unsigned long n) {
    mpz_class f;
    mpz_fac_ui(f.get_mpz_t(), n);
    return f;
}

// n random decimal digits, leading zeros allowed.
inline std::string random_digits(std::mt19937& rng, std::size_t n) {
    std::uniform_int_distribution<int> digit(0, 9);
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + digit(rng));
    return s;
}

}  // namespace support
