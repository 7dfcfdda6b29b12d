// SPDX-License-Identifier: MIT
// The reference: the core's loops as they were written first, the
// straightforward way, one element or one byte a step. The unit tests and
// the fuzz targets hold the fast loops to them; the benchmarks measure them
// beside the fast ones.
#pragma once

#include <cstdint>
#include <vector>

#include "long_num.h"
#include "long_text.h"
#include "text_file.h"

namespace support::reference {

inline constexpr std::int64_t element_max = 2147483647;

// x[2..n+1] := x[1..n], x[1] := digit, n := n + 1; false when n = cap.
inline bool push_digit(std::int32_t* x, std::int32_t cap, std::int32_t digit) {
    std::int32_t n = x[0];
    if (n >= cap) return false;
    for (std::int32_t i = n; i >= 1; --i) x[i + 1] = x[i];
    x[1] = digit;
    x[0] = n + 1;
    return true;
}

// read_digits one character a statement; false where a digit does not fit
// (the tool ends there with 201).
inline bool read_digits(std::int32_t* x, std::int32_t cap, text_file& f, bool (*stop)(text_file&)) {
    for (;;) {
        if (stop(f)) return true;
        std::int32_t c = read_char(f);
        if (c >= '0' && c <= '9' && !push_digit(x, cap, c - '0')) return false;
    }
}

// dst[1..n] := digits of src[1..n] * k with carry; the final carry follows.
inline bool mul_small(std::int32_t* dst, std::int32_t dst_cap, const std::int32_t* src, std::int64_t k) {
    std::int32_t n = src[0];
    if (n > dst_cap) return false;
    std::int64_t carry = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        std::int64_t t = src[i] * k + carry;
        dst[i] = static_cast<std::int32_t>(t % 10);
        carry = t / 10;
    }
    dst[0] = n;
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

// bigprod's rows: first times each digit of second, moved up to the digit's
// place and added into total (cap elements each, zeroed at the start) with
// the core's plain long addition.
inline bool product_by_rows(std::vector<std::int32_t>& total, const std::int32_t* first, const std::int32_t* second,
                     std::int32_t cap) {
    std::vector<std::int32_t> row(static_cast<std::size_t>(cap) + 1, 0);
    total.assign(static_cast<std::size_t>(cap) + 1, 0);
    for (std::int32_t shift = 1; shift <= second[0]; ++shift) {
        if (!mul_small(row.data(), cap, first, second[shift])) return false;
        std::int32_t lift = shift - 1;
        if (row[0] + lift > cap) return false;
        for (std::int32_t i = row[0]; i >= 1; --i) row[static_cast<std::size_t>(i + lift)] = row[static_cast<std::size_t>(i)];
        row[0] += lift;
        for (std::int32_t i = 1; i <= lift; ++i) row[static_cast<std::size_t>(i)] = 0;
        if (!long_ops::add(total.data(), cap, row.data(), cap, total.data(), cap)) return false;
    }
    return true;
}

// write_int of x[n], ..., x[1], each a statement of its own.
inline void write(text_file& f, const std::int32_t* x) {
    for (std::int32_t i = x[0]; i >= 1; --i) {
        write_int(f, x[i]);
        end_write(f);
    }
}

// skip_line one character at a time.
inline void skip_line(text_file& f) {
    while (!at_eof(f))
        if (read_char(f) == 10) return;
}

// The first byte in b[from, to) that is 26, stop or (when digits) a decimal
// digit.
inline std::int32_t next_byte_that_matters(const unsigned char* b, std::int32_t from, std::int32_t to, bool digits,
                                    unsigned char stop) {
    for (std::int32_t i = from; i < to; ++i) {
        unsigned char c = b[i];
        if (c == 26 || c == stop || (digits && c >= '0' && c <= '9')) return i;
    }
    return to;
}

}  // namespace support::reference
