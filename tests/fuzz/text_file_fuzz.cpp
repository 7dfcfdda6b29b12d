// SPDX-License-Identifier: MIT
// Fuzz target: the text-file reading layer over arbitrary bytes.
//
// Input: one byte of settings, then up to 32 operation bytes, then the bytes
// of the file. The block scan under the reading loops is checked on the same
// bytes first. The file is opened with open_read and read by the operations
// in turn (again and again, up to a bound) until the end of the data; each
// result is checked against the plain model of reading_model.h as it comes.
// Once the end of the data is reached, the file may grow behind the layer's
// back: the end must stay reached.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cpu.h"
#include "failure.h"
#include "long_text.h"
#include "reading_model.h"
#include "scratch.h"
#include "text_file.h"

namespace {

constexpr std::size_t max_file_size = 1u << 16;
constexpr std::int32_t digits_cap = static_cast<std::int32_t>(max_file_size);
std::int32_t digits[digits_cap + 1];

[[noreturn]] void violated(const char* what, std::size_t position) {
    std::fprintf(stderr, "text_file: %s (model position %zu)\n", what, position);
    std::abort();
}

void expect(bool holds, const char* what, const support::model_reader& model) {
    if (!holds) violated(what, model.position());
}

void put_file(const std::string& path, std::string_view bytes, bool append) {
    int fd = open(path.c_str(), O_WRONLY | (append ? O_APPEND : O_TRUNC));
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        violated("cannot write the scratch file", 0);
    close(fd);
}

void check_read_digits(text_file& f, support::model_reader& model, bool to_eof) {
    std::string want = support::read_digit_run(model, to_eof).digits;
    digits[0] = 0;
    long_ops::read_digits(digits, digits_cap, f, to_eof ? digit_stop::at_eof : digit_stop::at_eoln);
    expect(digits[0] == static_cast<std::int32_t>(want.size()), "read_digits: digit count", model);
    for (std::size_t i = 0; i < want.size(); ++i)  // the last digit read is element 1
        expect(digits[want.size() - i] == want[i] - '0', "read_digits: digit", model);
}

void check_read_int(text_file& f, support::model_reader& model) {
    std::optional<std::int32_t> want = model.read_int();
    std::int32_t got = read_int(f);
    if (want) {
        expect(pending_failure() == 0, "read_int: a token of the syntax failed", model);
        expect(got == *want, "read_int: value", model);
    } else {
        expect(pending_failure() == bad_integer_failure, "read_int: a token off the syntax passed", model);
    }
    clear_failure();
}

// The block scan that the reading loops use in every form, against the
// portable one, over bytes that end exactly where the scan must stop
// reading.
void check_scan(std::string_view bytes, std::size_t from, unsigned char stop, bool with_digits) {
    const std::vector<unsigned char> b(bytes.begin(), bytes.end());
    const auto to = static_cast<std::int32_t>(b.size());
    auto start = static_cast<std::int32_t>(from % (b.size() + 1));
    auto scan = [&] {
        return with_digits ? next_byte_that_matters<true>(b.data(), start, to, stop)
                           : next_byte_that_matters<false>(b.data(), start, to, stop);
    };
    cpu::choose(0);
    const std::int32_t want = scan();
    for (std::int32_t form = 1; form < cpu::form_count(); ++form) {
        cpu::choose(form);
        if (scan() != want) violated(cpu::chosen().name, static_cast<std::size_t>(want));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t settings = data[0];
    const std::size_t op_count = std::min<std::size_t>(settings % 32u + 1u, size - 1);
    const std::uint8_t* ops = data + 1;
    std::string_view bytes(reinterpret_cast<const char*>(ops + op_count), size - 1 - op_count);
    if (bytes.size() > max_file_size) bytes = bytes.substr(0, max_file_size);
    const bool grow_at_end = (settings & 0x80u) != 0;

    check_scan(bytes, static_cast<std::size_t>(ops[0]) * 61u, ops[1 % op_count], (settings & 0x40u) != 0);
    // The reading in one of the forms, each held to the model.
    cpu::choose(static_cast<std::int32_t>(ops[0] % static_cast<unsigned>(cpu::form_count())));

    // A fresh file for each input, removed after it.
    const std::string path = support::new_scratch_file("text_file_fuzz");
    if (path.empty()) violated("cannot create the scratch file", 0);
    put_file(path, bytes, false);
    text_file f;
    open_read(f, path.c_str());
    expect(pending_failure() == 0 && f.state == file_state::reading, "open_read failed", support::model_reader(""));

    support::model_reader model(bytes);
    bool grown = false;
    // Enough rounds to reach the end one byte at a time, and one more after it.
    std::size_t steps_left = 2 * bytes.size() + 2 * op_count + 8;
    bool ended = false;
    for (std::size_t step = 0; steps_left > 0; ++step, --steps_left) {
        switch (ops[step % op_count] % 7u) {
            case 0: {
                // The model's data stops in front of the first byte 26, so
                // this also checks that nothing at or after one is returned.
                std::int32_t want = model.read_char();
                expect(read_char(f) == want, "read_char", model);
                break;
            }
            case 1: expect(at_eoln(f) == model.at_eoln(), "at_eoln", model); break;
            case 2: expect(at_eof(f) == model.at_eof(), "at_eof", model); break;
            case 3: check_read_int(f, model); break;
            case 4:
                model.skip_line();
                skip_line(f);
                break;
            case 5: check_read_digits(f, model, false); break;
            case 6: check_read_digits(f, model, true); break;
        }
        expect(pending_failure() == 0, "a failure was recorded", model);
        if (model.at_eof()) {
            // The layer must know it too; then the file grows, and the end
            // must stay where it was.
            expect(at_eof(f), "the end of the data was missed", model);
            if (grow_at_end && !grown) {
                put_file(path, "12 34\r\n\x1a", true);
                grown = true;
            }
            if (!ended) {
                ended = true;
                steps_left = std::min(steps_left, op_count + 1);
            }
        }
    }
    if (ended) {
        expect(read_char(f) == 26 && at_eof(f) && at_eoln(f), "the end of the data did not stay", model);
        expect(read_int(f) == 0 && pending_failure() == 0, "read_int after the end", model);
    }
    close_file(f);
    unlink(path.c_str());
    expect(pending_failure() == 0 && f.state == file_state::closed, "close_file failed", model);
    return 0;
}
