// SPDX-License-Identifier: MIT
#include "text_file.h"

#include <cstddef>
#include <cstring>

#include "bytes.h"
#include "cpu.h"
#include "failure.h"

text_file console_out{file_binding::console_output};
text_file console_in{file_binding::console_input};

namespace {

constexpr std::int32_t end_of_data = -1;
constexpr std::int32_t read_failed = -2;

void reset(text_file& f, platform::os_handle h, file_state state, bool device) {
    f.handle = h;
    f.state = state;
    f.char_device = device;
    f.data_ended = false;
    f.start = 0;
    f.end = 0;
}

// Opens a console file at its first use; false (with failure recorded) when
// the process has no such standard handle or its kind cannot be told.
bool open_console(text_file& f) {
    bool input = f.binding == file_binding::console_input;
    std::int32_t failure = input ? not_readable_failure : not_writable_failure;
    platform::os_handle h = platform::no_handle;
    platform::file_kind kind = platform::file_kind::unknown;
    if (!(input ? platform::standard_input(&h) : platform::standard_output(&h)) ||
        platform::kind_of(h, &kind) != 0 || kind == platform::file_kind::unknown) {
        record_failure(failure);
        return false;
    }
    reset(f, h, input ? file_state::reading : file_state::writing, kind == platform::file_kind::char_device);
    return true;
}

bool readable(text_file& f) {
    if (f.state == file_state::closed && f.binding == file_binding::console_input)
        return open_console(f);
    if (f.state == file_state::reading) return true;
    record_failure(not_readable_failure);
    return false;
}

bool writable(text_file& f) {
    if (f.state == file_state::closed && f.binding == file_binding::console_output)
        return open_console(f);
    if (f.state == file_state::writing) return true;
    record_failure(not_writable_failure);
    return false;
}

// The next byte without consuming it; end_of_data at the end of the data
// (which then stays reached), read_failed after recording a read error.
std::int32_t peek(text_file& f) {
    if (!readable(f)) return end_of_data;
    if (f.data_ended) return end_of_data;
    if (f.start == f.end) {
        std::int32_t got = 0;
        std::int32_t err = platform::read_block(f.handle, f.buffer, text_buffer_size, &got);
        if (err != 0) {
            record_failure(err);
            return read_failed;
        }
        if (got == 0) {
            f.data_ended = true;
            return end_of_data;
        }
        f.start = 0;
        f.end = got;
    }
    unsigned char c = f.buffer[f.start];
    if (c == bytes::ctrl_z) {
        f.data_ended = true;
        return end_of_data;
    }
    return c;
}

// Writes the buffered text out; the text is gone afterwards either way.
bool write_out(text_file& f) {
    if (f.end == 0) return true;
    std::int32_t err = platform::write_block(f.handle, f.buffer, f.end);
    f.end = 0;
    if (err != 0) {
        record_failure(err);
        return false;
    }
    return true;
}

void put(text_file& f, const unsigned char* text, std::int32_t n) {
    if (!writable(f)) return;
    while (n > 0) {
        std::int32_t chunk = text_buffer_size - f.end;
        if (chunk > n) chunk = n;
        std::memcpy(f.buffer + f.end, text, static_cast<std::size_t>(chunk));
        f.end += chunk;
        text += chunk;
        n -= chunk;
        if (f.end == text_buffer_size) write_out(f);
    }
}

std::int32_t hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Binds f to a handle just opened (err 0) and learns its kind; a failure
// leaves f closed. A kind the system cannot tell is 105.
void bind_opened(text_file& f, std::int32_t err, platform::os_handle h, file_state state) {
    platform::file_kind kind = platform::file_kind::unknown;
    if (err == 0) {
        err = platform::kind_of(h, &kind);
        if (err == 0 && kind == platform::file_kind::unknown) err = not_writable_failure;
        if (err != 0) platform::close_handle(h);
    }
    if (err != 0) {
        f.state = file_state::closed;
        record_failure(err);
        return;
    }
    reset(f, h, state, kind == platform::file_kind::char_device);
}

// True with *value set when the len bytes at token are one integer of the
// accepted syntax and range.
bool convert_int_token(const unsigned char* token, std::int32_t len, std::int32_t* value) {
    std::int32_t i = 0;
    bool negative = false;
    if (i < len && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';

    bool hex = false;
    if (i < len && (token[i] == '$' || token[i] == 'x' || token[i] == 'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < len && token[i] == '0' && (token[i + 1] == 'x' || token[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == len) return false;  // no digit after the sign or the prefix

    std::uint32_t magnitude = 0;
    if (hex) {
        std::int32_t significant = 0;
        for (; i < len; ++i) {
            std::int32_t d = hex_value(token[i]);
            if (d < 0) return false;
            if (significant > 0 || d != 0) ++significant;
            if (significant > 8) return false;
            magnitude = magnitude << 4 | static_cast<std::uint32_t>(d);
        }
    } else {
        std::uint32_t limit = negative ? 2147483648u : 2147483647u;
        for (; i < len; ++i) {
            if (token[i] < '0' || token[i] > '9') return false;
            std::uint32_t d = token[i] - '0';
            if (magnitude > (limit - d) / 10) return false;
            magnitude = magnitude * 10 + d;
        }
    }
    // Two's complement: a hexadecimal value is a 32-bit pattern, negated
    // as such; -2147483648 is the pattern 80000000.
    if (negative) magnitude = 0u - magnitude;
    *value = static_cast<std::int32_t>(magnitude);
    return true;
}

}  // namespace

void open_read(text_file& f, const char* name) {
    platform::os_handle h = platform::no_handle;
    std::int32_t err = platform::open_existing(name, &h);
    bind_opened(f, err, h, file_state::reading);
}

void open_write(text_file& f, const char* name) {
    platform::os_handle h = platform::no_handle;
    std::int32_t err = platform::create_or_truncate(name, &h);
    bind_opened(f, err, h, file_state::writing);
}

std::int32_t read_char(text_file& f) {
    std::int32_t c = peek(f);
    if (c < 0) return bytes::ctrl_z;
    ++f.start;
    return c;
}

bool at_eoln(text_file& f) {
    std::int32_t c = peek(f);
    return c < 0 || c == bytes::cr;
}

bool at_eof(text_file& f) { return peek(f) < 0; }

void skip_line(text_file& f) {
    for (;;) {
        if (peek(f) < 0) return;
        // Everything up to the next LF or 26 in the buffer goes at once.
        std::int32_t at = next_byte_that_matters<false>(f.buffer, f.start, f.end, bytes::lf);
        if (at < f.end && f.buffer[at] == bytes::lf) {
            f.start = at + 1;
            return;
        }
        f.start = at;
    }
}

std::int32_t read_int(text_file& f) {
    std::int32_t c;
    while ((c = peek(f)) >= 0 && c <= bytes::blank_bound) ++f.start;
    if (c < 0) return 0;

    unsigned char token[bytes::token_max];
    std::int32_t len = 0;
    while (len < bytes::token_max && (c = peek(f)) > bytes::blank_bound) {
        token[len++] = static_cast<unsigned char>(c);
        ++f.start;
    }
    if (c == read_failed) return 0;

    std::int32_t value = 0;
    if (!convert_int_token(token, len, &value)) {
        record_failure(bad_integer_failure);
        return 0;
    }
    return value;
}

std::int32_t int_text(std::int32_t v, unsigned char text[11]) {
    unsigned char reversed[11];
    std::int32_t len = 0;
    std::uint32_t magnitude = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    do {
        reversed[len++] = static_cast<unsigned char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (v < 0) reversed[len++] = '-';
    for (std::int32_t i = 0; i < len; ++i) text[i] = reversed[len - 1 - i];
    return len;
}

void write_int(text_file& f, std::int32_t v) {
    unsigned char text[11];
    put(f, text, int_text(v, text));
}

void write_str(text_file& f, const char* s) {
    put(f, reinterpret_cast<const unsigned char*>(s), static_cast<std::int32_t>(std::strlen(s)));
}

void write_eol(text_file& f) {
    static const unsigned char line_end[2] = {bytes::cr, bytes::lf};
    put(f, line_end, 2);
    if (f.state == file_state::writing && f.char_device) write_out(f);
}

void end_write(text_file& f) {
    if (f.state == file_state::closed && f.binding != file_binding::console_output) {
        record_failure(not_open_failure);
        return;
    }
    if (!writable(f)) return;
    if (f.char_device) write_out(f);
}

void close_file(text_file& f) {
    if (f.state == file_state::closed) {
        record_failure(not_open_failure);
        return;
    }
    if (f.state == file_state::writing && !write_out(f)) return;
    f.state = file_state::closed;
    if (f.binding != file_binding::named) return;  // the standard handles stay with the process
    std::int32_t err = platform::close_handle(f.handle);
    f.handle = platform::no_handle;
    if (err != 0) record_failure(err);
}

void close_console_pair() {
    if (console_out.state == file_state::writing) write_out(console_out);
    console_out.state = file_state::closed;
    console_in.state = file_state::closed;
}

std::int32_t take_digits(text_file& f, digit_stop stop, std::int32_t* out, std::int32_t room, bool* full) {
    const unsigned char stop_byte = stop == digit_stop::at_eoln ? bytes::cr : bytes::ctrl_z;
    std::int32_t n = 0;
    *full = false;
    for (;;) {
        // peek reads the next block once the buffer is used up, as the stop
        // test of a character loop would, and tells the end of the data.
        std::int32_t c = peek(f);
        if (c < 0 || c == stop_byte) return n;
        std::int32_t at = next_byte_that_matters<true>(f.buffer, f.start, f.end, stop_byte);
        f.start = at;
        // A stop byte or a 26 is left for peek to judge.
        if (at == f.end || f.buffer[at] < '0' || f.buffer[at] > '9') continue;
        if (n >= room) {
            *full = true;
            return n;
        }
        std::int32_t room_left = room - n;
        std::int32_t got = digit_values(out + n, f.buffer + at, f.end - at < room_left ? f.end - at : room_left);
        n += got;
        f.start += got;
    }
}

// cppcheck-suppress constParameter ; the room handed out is written through the pointer
unsigned char* output_room(text_file& f, std::int32_t* room) {
    *room = 0;
    if (f.state != file_state::writing || f.char_device) return nullptr;
    *room = text_buffer_size - f.end;
    return f.buffer + f.end;
}

void commit_output(text_file& f, std::int32_t n) {
    f.end += n;
    if (f.end == text_buffer_size) write_out(f);
}

template <bool digits>
std::int32_t next_byte_that_matters(const unsigned char* b, std::int32_t from, std::int32_t to, unsigned char stop) {
    // A fast form passes over what it can; the byte loop is the definition.
    const cpu::forms& fast = cpu::chosen();
    auto skip = digits ? fast.skip_to_digit : fast.skip_to_stop;
    std::int32_t i = skip != nullptr ? skip(b, from, to, stop) : from;
    for (; i < to; ++i) {
        unsigned char x = b[i];
        if (x == stop || x == bytes::ctrl_z) return i;
        if (digits && x >= '0' && x <= '9') return i;
    }
    return to;
}

template std::int32_t next_byte_that_matters<true>(const unsigned char*, std::int32_t, std::int32_t, unsigned char);
template std::int32_t next_byte_that_matters<false>(const unsigned char*, std::int32_t, std::int32_t, unsigned char);

std::int32_t digit_values(std::int32_t* out, const unsigned char* b, std::int32_t max) {
    // A fast form may take the first of them.
    std::int32_t m = 0;
    if (auto values = cpu::chosen().digit_values) m = values(out, b, max);
    for (; m < max; ++m) {
        if (b[m] < '0' || b[m] > '9') break;
        out[m] = b[m] - '0';
    }
    return m;
}
