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
long_num<long_cap> power;
long_num<long_cap> next_power;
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

    // 3. Both powers start as 1. Each step multiplies by the base's absolute
    //    value; an odd power of a negative base carries a minus sign.
    power.d[0] = 1;
    power.d[1] = 1;
    copy_long(next_power, power);
    std::int64_t magnitude = base < 0 ? -static_cast<std::int64_t>(base) : base;
    bool negative = false;
    for (std::int64_t step = 1; step <= exponent; ++step) {
        if (!mul_small(next_power, power, magnitude)) run_error(capacity_failure);
        negative = base < 0 && step % 2 == 1;
        write_signed_long(console_out, next_power, negative);
        skip_line(console_in);
        io_check();
        copy_long(power, next_power);
    }

    // 4. Write the last power, with no line end.
    open_write(data, "long1.sol");
    io_check();
    write_signed_long(data, next_power, negative);
    close_file(data);
    io_check();

    // 5. End with exit status 0.
    end_tool();
}
