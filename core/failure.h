// The failure model: a failing operation records its number as the pending
// failure, and the check after each statement (io_check, with run_error)
// ends the tool when one is pending. Nothing is thrown.
#pragma once

#include <cstdint>

// The numbers the tools define themselves; every other failure number is the
// operating system's own.
inline constexpr std::int32_t not_open_failure = 103;      // close_file or a statement's end on a closed file
inline constexpr std::int32_t not_readable_failure = 104;  // read from a file not open for reading, or no standard input
inline constexpr std::int32_t not_writable_failure = 105;  // write to a file not open for writing, no standard output,
                                                           // or a handle whose kind the system cannot tell
inline constexpr std::int32_t bad_integer_failure = 106;   // read_int met a token off the integer syntax or range
inline constexpr std::int32_t capacity_failure = 201;      // a long number would need more elements than it has

// Records number as the pending failure; a later failure replaces it.
void record_failure(std::int32_t number);

// The pending failure number; 0 while nothing has failed.
std::int32_t pending_failure();

// Forgets the pending failure (a tool never does; tests of the core do).
void clear_failure();
