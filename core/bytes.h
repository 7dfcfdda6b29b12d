// SPDX-License-Identifier: MIT
// The bytes the reading and writing rules name. Text is bytes, with no
// character set: these codes are the whole of what the layer treats apart.
#pragma once

#include <cstdint>

namespace bytes {

// Ends a line for at_eoln, and a digit run read up to the end of a line;
// written before LF at every line end.
inline constexpr unsigned char cr = 13;

// Ends a line for skip_line; a CR before it is passed over like any byte.
inline constexpr unsigned char lf = 10;

// Ends the data for good, wherever it stands in a file (Ctrl-Z).
inline constexpr unsigned char ctrl_z = 26;

// read_int skips the bytes of this code and below (blanks, tabs, line ends,
// every control byte), and an integer token ends in front of one.
inline constexpr unsigned char blank_bound = 32;

// The longest integer token read_int takes; a longer one is cut here and
// the rest of it stays unread.
inline constexpr std::int32_t token_max = 32;

}  // namespace bytes
