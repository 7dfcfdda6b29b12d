// SPDX-License-Identifier: MIT
// The failure report as the tests read it: "Runtime error", the number
// right-aligned in the three places before " at ", and the place as eight
// upper-case hexadecimal digits, 29 characters in all. A console tool
// follows it with NUL CR LF, a windowed one with CR LF.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace support {

inline constexpr std::size_t report_message_length = 29;

// The first 21 characters of the report of n, up to the place's digits.
inline std::string report_head(int n) {
    std::string number = std::to_string(n & 0xFF);
    return "Runtime error" + std::string(4 - number.size(), ' ') + number + " at ";
}

// The failure number of a report message of exactly 29 characters; nothing
// when the text is no report.
inline std::optional<int> report_number(std::string_view text) {
    if (text.size() != report_message_length || text.substr(0, 14) != "Runtime error " ||
        text.substr(17, 4) != " at ")
        return std::nullopt;
    for (char c : text.substr(21))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return std::nullopt;
    std::string_view number = text.substr(14, 3);
    while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
    if (number.empty() || (number.size() > 1 && number.front() == '0')) return std::nullopt;
    int n = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace support
