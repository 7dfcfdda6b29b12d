// SPDX-License-Identifier: MIT
// Text files as every tool reads and writes them: bytes without conversion,
// written line ends CR LF, a CR ends a line for at_eoln and an LF for
// skip_line, and the byte 26 or the physical end of the file ends the data.
#pragma once

#include <cstdint>

#include "platform.h"

// The size of a file's buffer: a disk file is read and written in pieces of
// this size.
inline constexpr std::int32_t text_buffer_size = 4096;

enum class file_state : std::int8_t { closed, reading, writing };

// A named file is opened by open_read or open_write; the console pair opens
// itself at its first use.
enum class file_binding : std::int8_t { named, console_input, console_output };

struct text_file {
    file_binding binding = file_binding::named;
    file_state state = file_state::closed;
    bool char_device = false;  // written text is passed on at every statement end
    bool data_ended = false;   // the end of data was reached; it stays reached
    platform::os_handle handle = platform::no_handle;
    std::int32_t start = 0;  // reading: next unread byte of buffer
    std::int32_t end = 0;    // reading: end of the bytes read; writing: bytes buffered
    unsigned char buffer[text_buffer_size] = {};
};

// The standard output and input of the process.
extern text_file console_out;
extern text_file console_in;

// Opening. On failure f stays closed and the system's number is recorded.
void open_read(text_file& f, const char* name);
void open_write(text_file& f, const char* name);

// Reading. At the end of data read_char gives 26 and at_eoln and at_eof are
// true; nothing is consumed there.
std::int32_t read_char(text_file& f);
bool at_eoln(text_file& f);
bool at_eof(text_file& f);

// Skips bytes of code 32 or less, then converts one token of at most 32
// characters: an optional sign and decimal digits, or one of the prefixes
// $ x X 0x 0X and hexadecimal digits. 0 at the end of data; 106 when the token
// is no integer in range.
std::int32_t read_int(text_file& f);

// Consumes everything up to and including the next LF, or to the end of data.
void skip_line(text_file& f);

// Writing. The text is buffered; a full buffer is written out at once.
void write_int(text_file& f, std::int32_t v);
void write_str(text_file& f, const char* s);

// CR LF, and the end of its write statement.
void write_eol(text_file& f);

// The end of a write statement: on a character device the buffered text is
// written out now; elsewhere it waits for a full buffer or the close. 103
// when f is closed (console_out opens itself instead), 105 when it is open
// for reading or console_out cannot be opened.
void end_write(text_file& f);

// Writes out what is buffered (files open for writing) and closes f; a
// failed write-out leaves f open. 103 when f is not open.
void close_file(text_file& f);

// Writes out what console_out still holds and closes both console files.
void close_console_pair();

// Digit runs, a block at a time.

// Where a run of digits ends: at_eoln in front of a CR or at the end of the
// data, at_eof only at the end of the data.
enum class digit_stop : std::int8_t { at_eoln, at_eof };

// Reads f up to the stop, which stays unread, and puts the value of every
// decimal digit met on the way into out[0], out[1], ... in the order read;
// every other byte is passed over. Returns how many it put. It stops early,
// in front of a digit, with *full set, when room digits are taken. A read
// error is recorded and ends the run as the stop does. The bytes are read
// from the file exactly when the stop test and read_char of a character
// loop would read them.
std::int32_t take_digits(text_file& f, digit_stop stop, std::int32_t* out, std::int32_t room, bool* full);

// Block access for the writing of a number.

// The free end of f's buffer (*room bytes, at least 1) when f is open for
// writing on a file that is not a character device, where text waits for a
// full buffer anyway; nullptr otherwise, when every write statement must go
// through write_int and write_str.
unsigned char* output_room(text_file& f, std::int32_t* room);

// n bytes were placed at output_room; a buffer made full by them is written
// out at once (a failure is recorded).
void commit_output(text_file& f, std::int32_t n);

// The decimal text of v, as write_int writes it, at the start of text;
// returns its length (at most 11).
std::int32_t int_text(std::int32_t v, unsigned char text[11]);

// The scans under take_digits and skip_line, exposed for the tests.

// The index of the first byte in b[from, to) that is 26 or stop, or a
// decimal digit when digits is set; to when there is none.
template <bool digits>
std::int32_t next_byte_that_matters(const unsigned char* b, std::int32_t from, std::int32_t to, unsigned char stop);

// out[0..m) := b[0..m) - '0' for the longest run of decimal digits at the
// start of b[0..max); returns m.
std::int32_t digit_values(std::int32_t* out, const unsigned char* b, std::int32_t max);
