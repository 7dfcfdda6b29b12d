// SPDX-License-Identifier: MIT
// bigpow: the base in "long1.dat" raised to the exponent that follows it.
// Every power on the way is shown on the console, and each step waits for
// a line on the standard input; the last power is written to "long1.sol".
#include "failure.h"
#include "long_num.h"
#include "long_text.h"
#include "run_error.h"
#include "text_file.h"
#include "tool_row.h"  // long_cap, from the table of tools

namespace {
text_file data;
std::int32_t base;
std::int32_t exponent;
// The power, in limbs multiplied in place (its element count as a long_num's).
long_run<long_cap> power;
}  // namespace

int main() {
    // 1. Start as a console program.
    start_console_tool();

    // 2. Read the base and the exponent; the rest of the exponent's line is
    //    passed over.
    open_read(data, "long1.dat");
    io_check();
    base = read_int(data);
    exponent = read_int(data);
    skip_line(data);
    io_check();
    close_file(data);
    io_check();

    // 3. The power starts as 1. Each step multiplies it by the base's
    //    absolute value, in place, and fails where the element form has no
    //    room for the product; an odd power of a negative base carries a
    //    minus sign.
    start_run(power);
    std::int64_t magnitude = base < 0 ? -static_cast<std::int64_t>(base) : base;
    bool negative = false;
    for (std::int64_t step = 1; step <= exponent; ++step) {
        if (!run_mul(power, magnitude)) run_error(capacity_failure);
        negative = base < 0 && step % 2 == 1;
        write_signed_long(console_out, power, negative);
        skip_line(console_in);
        io_check();
    }

    // 4. Write the last power, with no line end (1 when there was no step,
    //    with no sign).
    open_write(data, "long1.sol");
    io_check();
    write_signed_long(data, power, negative);
    close_file(data);
    io_check();

    // 5. End with exit status 0.
    end_tool();
}
