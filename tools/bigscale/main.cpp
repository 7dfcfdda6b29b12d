// SPDX-License-Identifier: MIT
// bigscale: the long number on line 1 of "long.dat" times the integer after it, into "long.sol".
#include "failure.h"
#include "long_num.h"
#include "long_text.h"
#include "run_error.h"
#include "text_file.h"
#include "tool_row.h"  // long_cap, from the table of tools

namespace {
text_file data;
long_num<long_cap> number;
long_num<long_cap + 1> product;  // room for the final carry of a full-length number
std::int32_t multiplier;
}  // namespace

int main() {
    // 1. Start as a console program.
    start_console_tool();

    // 2. Read the number up to the first line end, then the multiplier; the
    //    rest of the multiplier's line is passed over.
    open_read(data, "long.dat");
    io_check();
    clear_long(number);
    read_digits(number, data, digit_stop::at_eoln);
    multiplier = read_int(data);
    skip_line(data);
    io_check();
    close_file(data);
    io_check();

    // 3. Multiply by the multiplier's absolute value; a negative multiplier
    //    puts a sign in front of a product that is not all zeros.
    std::int64_t magnitude = multiplier < 0 ? -static_cast<std::int64_t>(multiplier) : multiplier;
    if (!mul_small(product, number, magnitude)) run_error(capacity_failure);

    // 4. Write the product, with no line end.
    open_write(data, "long.sol");
    io_check();
    write_signed_long(data, product, multiplier < 0);
    close_file(data);
    io_check();

    // 5. End with exit status 0.
    end_tool();
}
