// Exact results from GMP, written the way the tools write them.
#pragma once

#include <gmp.h>

#include <cstring>
#include <random>
#include <string>

namespace e2e {

class big {
public:
    big() { mpz_init(v_); }
    explicit big(const std::string& decimal) { mpz_init_set_str(v_, decimal.empty() ? "0" : decimal.c_str(), 10); }
    explicit big(long long x) {
        mpz_init(v_);
        mpz_set_si(v_, static_cast<long>(x));
    }
    big(const big& o) { mpz_init_set(v_, o.v_); }
    big& operator=(const big& o) {
        mpz_set(v_, o.v_);
        return *this;
    }
    ~big() { mpz_clear(v_); }

    friend big operator*(const big& a, const big& b) {
        big r;
        mpz_mul(r.v_, a.v_, b.v_);
        return r;
    }
    friend big operator+(const big& a, const big& b) {
        big r;
        mpz_add(r.v_, a.v_, b.v_);
        return r;
    }
    big pow(unsigned long e) const {
        big r;
        mpz_pow_ui(r.v_, v_, e);
        return r;
    }
    static big factorial(unsigned long n) {
        big r;
        mpz_fac_ui(r.v_, n);
        return r;
    }
    bool negative() const { return mpz_sgn(v_) < 0; }
    bool zero() const { return mpz_sgn(v_) == 0; }

    // The digits of the absolute value, padded on the left with zeros to
    // width; a zero value with width 0 gives the empty text.
    std::string digits(std::size_t width = 1) const {
        std::string s;
        if (!zero()) {
            char* text = mpz_get_str(nullptr, 10, v_);
            s = text + (text[0] == '-' ? 1 : 0);
            void (*release)(void*, std::size_t);
            mp_get_memory_functions(nullptr, nullptr, &release);
            release(text, std::strlen(text) + 1);
        }
        if (s.size() < width) s.insert(0, width - s.size(), '0');
        return s;
    }

private:
    mpz_t v_;
};

// n random decimal digits, leading zeros allowed.
inline std::string random_digits(std::mt19937& rng, std::size_t n) {
    std::uniform_int_distribution<int> digit(0, 9);
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + digit(rng));
    return s;
}

}  // namespace e2e
