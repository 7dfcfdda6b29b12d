// SPDX-License-Identifier: MIT
// The operations as their definitions read, in single statements of the
// text layer and single operations of the arithmetic: a digit run read one
// character a statement, a product summed from shifted rows, a number
// written one element a statement, a line skipped one character at a time.
// The unit tests and the fuzz targets hold the core's block loops to them
// (and every form of those loops to the portable one); the benchmarks
// measure them beside the block loops.
#pragma once

#include <cstdint>
#include <vector>

#include "long_num.h"
#include "long_text.h"
#include "text_file.h"

namespace support::statements {

// read_digits one character a statement, each digit pushed in as the new
// least significant one; false where a digit does not fit (the tool ends
// there with 201).
inline bool read_digits(std::int32_t* x, std::int32_t cap, text_file& f, bool (*stop)(text_file&)) {
    for (;;) {
        if (stop(f)) return true;
        std::int32_t c = read_char(f);
        if (c >= '0' && c <= '9' && !long_ops::push_digit(x, cap, c - '0')) return false;
    }
}

// bigprod's rows: first times each digit of second, moved up to the digit's
// place and added into total (cap elements each, zeroed at the start).
inline bool product_by_rows(std::vector<std::int32_t>& total, const std::int32_t* first, const std::int32_t* second,
                            std::int32_t cap) {
    std::vector<std::int32_t> row(static_cast<std::size_t>(cap) + 1, 0);
    total.assign(static_cast<std::size_t>(cap) + 1, 0);
    for (std::int32_t shift = 1; shift <= second[0]; ++shift) {
        if (!long_ops::mul_small(row.data(), cap, first, second[shift])) return false;
        std::int32_t lift = shift - 1;
        if (row[0] + lift > cap) return false;
        for (std::int32_t i = row[0]; i >= 1; --i)
            row[static_cast<std::size_t>(i + lift)] = row[static_cast<std::size_t>(i)];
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
        if (read_char(f) == '\n') return;
}

}  // namespace support::statements
