// SPDX-License-Identifier: MIT
// The whole of a file, byte for byte, for the tests that look at what a
// tool read or wrote.
#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace support {

// Every byte of the file, or nothing when it cannot be opened.
inline std::optional<std::string> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace support
