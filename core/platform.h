// SPDX-License-Identifier: MIT
// The one narrow layer between the core and the operating system.
// Everything here speaks in plain integers: a handle is an opaque number,
// a failure is the operating system's own error number (0 means success).
#pragma once

#include <cstdint>

namespace platform {

using os_handle = std::intptr_t;
inline constexpr os_handle no_handle = -1;

// Prepares the process once, before anything else runs: a write to a closed
// pipe becomes an error number instead of a signal, and a standard handle that
// is missing at start stays known as missing.
void start_process();

// Opens an existing file for reading; others may read it meanwhile.
std::int32_t open_existing(const char* name, os_handle* h);

// Creates the file, or empties an existing one, and opens it for writing.
std::int32_t create_or_truncate(const char* name, os_handle* h);

// Reads up to cap bytes; *got is 0 at the end of the data (a broken pipe
// counts as the end, not as an error).
std::int32_t read_block(os_handle h, unsigned char* buf, std::int32_t cap, std::int32_t* got);

// Writes all len bytes, or returns the error that stopped it.
std::int32_t write_block(os_handle h, const unsigned char* buf, std::int32_t len);

std::int32_t close_handle(os_handle h);

// What kind of file a handle is on: a character device (an interactive
// console), any other file (a disk file, a pipe), or a kind the system
// cannot tell.
enum class file_kind : std::int8_t { char_device, other, unknown };

// *kind := the kind of file h is on.
std::int32_t kind_of(os_handle h, file_kind* kind);

// The process's standard input and output; false when the process started
// without one.
bool standard_input(os_handle* h);
bool standard_output(os_handle* h);

// The failure report of a console tool: the bytes go to the standard output
// as they are; nothing is reported when that cannot be done.
void report_on_console(const char* bytes, std::int32_t len);

// The failure report of a windowed tool: a modal box captioned "Error" with
// the text and one OK button where the system has one; elsewhere the text and
// a line end on the standard error.
void report_in_window(const char* text, std::int32_t len);

[[noreturn]] void exit_process(std::int32_t status);

}  // namespace platform
