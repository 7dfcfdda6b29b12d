// SPDX-License-Identifier: MIT
// A plain model of how the tools read a text file, written apart from the
// core so that the tests and the fuzz targets can check the real layer and
// the tools against it: the
// data ends at the first byte 26 or at the end of the bytes, a CR ends a line
// for at_eoln and an LF for skip_line, and an integer token is at most 32
// characters of code above 32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace support {

// The value of an integer token, or nothing when the token is no integer:
// an optional sign, then decimal digits up to 2147483647 (2147483648 after
// a minus), or one of the prefixes $ x X 0x 0X and at most eight hexadecimal
// digits after any leading zeros, taken as a 32-bit pattern.
inline std::optional<std::int32_t> token_value(std::string_view token) {
    bool minus = false;
    if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
        minus = token.front() == '-';
        token.remove_prefix(1);
    }
    int radix = 10;
    for (std::string_view prefix : {"$", "x", "X", "0x", "0X"}) {
        if (token.starts_with(prefix)) {
            radix = 16;
            token.remove_prefix(prefix.size());
            break;
        }
    }
    if (token.empty()) return std::nullopt;
    auto digit_of = [radix](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (radix == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (radix == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (char c : token)
        if (digit_of(c) < 0) return std::nullopt;
    while (token.size() > 1 && token.front() == '0') token.remove_prefix(1);
    if (token.size() > (radix == 16 ? 8u : 10u)) return std::nullopt;
    std::uint64_t magnitude = 0;
    for (char c : token) magnitude = magnitude * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit_of(c));
    if (radix == 10 && magnitude > (minus ? 2147483648u : 2147483647u)) return std::nullopt;
    std::uint32_t pattern = static_cast<std::uint32_t>(magnitude);
    if (minus) pattern = ~pattern + 1u;
    return static_cast<std::int32_t>(pattern);
}

// The reading operations over a byte string, with the position they reach.
class model_reader {
public:
    explicit model_reader(std::string_view bytes) : data_(bytes.substr(0, bytes.find('\x1a'))) {}

    bool at_eof() const { return pos_ == data_.size(); }
    bool at_eoln() const { return at_eof() || data_[pos_] == '\r'; }
    std::int32_t read_char() { return at_eof() ? 26 : static_cast<unsigned char>(data_[pos_++]); }
    void skip_line() {
        while (!at_eof())
            if (data_[pos_++] == '\n') return;
    }
    // The value, 0 at the end of the data, or nothing for a token that is
    // no integer.
    std::optional<std::int32_t> read_int() {
        while (!at_eof() && static_cast<unsigned char>(data_[pos_]) <= 32) ++pos_;
        std::size_t first = pos_;
        while (!at_eof() && pos_ - first < 32 && static_cast<unsigned char>(data_[pos_]) > 32) ++pos_;
        if (first == pos_) return 0;
        return token_value(data_.substr(first, pos_ - first));
    }
    std::size_t position() const { return pos_; }
    std::size_t data_size() const { return data_.size(); }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

// The digits of a digit run: every decimal digit up to the stop (the line
// end, or the end of the data), others passed over; or up to the first digit
// that does not fit cap.
struct digit_run {
    std::string digits;
    bool overflow = false;  // a digit beyond the capacity came
};

inline digit_run read_digit_run(model_reader& in, bool to_eof, std::size_t cap = std::string::npos) {
    digit_run run;
    while (!(to_eof ? in.at_eof() : in.at_eoln())) {
        std::int32_t c = in.read_char();
        if (c < '0' || c > '9') continue;
        if (run.digits.size() == cap) {
            run.overflow = true;
            return run;
        }
        run.digits += static_cast<char>(c);
    }
    return run;
}

}  // namespace support
