// SPDX-License-Identifier: MIT
#include "long_text.h"

#include "cpu.h"
#include "failure.h"
#include "run_error.h"

namespace long_ops {

namespace {

// x[0] := n, and x[1..n] := x[n..1].
void settle(std::int32_t* x, std::int32_t n) {
    x[0] = n;
    for (std::int32_t i = 1, j = n; i < j; ++i, --j) {
        std::int32_t t = x[i];
        x[i] = x[j];
        x[j] = t;
    }
}

}  // namespace

// The digits come most significant first and each must end up the least
// significant: they are taken in the order they come, on top of the digits
// held before (turned round first), and the whole is turned round once, at
// the end of the run or at a failure, before anyone can see it. A read error
// shows as the end of the run and is pending then.
void read_digits(std::int32_t* x, std::int32_t cap, text_file& f, digit_stop stop) {
    std::int32_t n = x[0];
    settle(x, n);
    bool full = false;
    n += take_digits(f, stop, x + 1 + n, cap - n, &full);
    if (full) {
        // The digit that has no room is read, as a character loop reads it.
        read_char(f);
        record_failure(capacity_failure);
    }
    settle(x, n);
    io_check();
}

namespace {

// out[0..m) := the characters of x[top], x[top - 1], ... for the longest run
// of elements 0 to 9 from x[top] down, m at most max and top; returns m. A
// fast form may take the first of them.
std::int32_t format_digits(unsigned char* out, const std::int32_t* x, std::int32_t top, std::int32_t max) {
    std::int32_t limit = max < top ? max : top;
    std::int32_t m = 0;
    if (auto text = cpu::chosen().digit_text) m = text(out, x, top, limit);
    for (; m < limit; ++m) {
        std::int32_t e = x[top - m];
        if (e < 0 || e > 9) break;
        out[m] = static_cast<unsigned char>('0' + e);
    }
    return m;
}

}  // namespace

// Into a file that is not a character device the elements' digits go
// straight into the buffer, a run at a time; the buffer is written out when
// it is full, exactly as element by element. Elsewhere, and for an element
// that is not a single digit, one write statement each.
void write(text_file& f, const std::int32_t* x) {
    std::int32_t i = x[0];
    while (i >= 1) {
        std::int32_t room = 0;
        unsigned char* out = output_room(f, &room);
        std::int32_t taken = out != nullptr ? format_digits(out, x, i, room) : 0;
        if (taken == 0) {
            write_int(f, x[i]);
            end_write(f);
            io_check();
            --i;
            continue;
        }
        commit_output(f, taken);
        io_check();
        i -= taken;
    }
}

void write_signed(text_file& f, const std::int32_t* x, bool negative) {
    if (negative && !is_zero(x)) {
        write_str(f, "-");
        end_write(f);
        io_check();
    }
    write(f, x);
}

}  // namespace long_ops
