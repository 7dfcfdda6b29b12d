// SPDX-License-Identifier: MIT
// bigprod: the number on the first line of "long3.dat" times the number made
// of every digit after it, written to "long3.sol" with as many digits as a
// sum of shifted rows, one per digit of the second number, has.
#include "failure.h"
#include "long_num.h"
#include "long_text.h"
#include "run_error.h"
#include "text_file.h"
#include "tool_row.h"  // long_cap, from the table of tools

namespace {
text_file data;
long_num<long_cap> first;
long_num<long_cap> second;
long_num<2 * long_cap> total;  // room for any product of two accepted factors
}  // namespace

int main() {
    // 1. Start as a console program.
    start_console_tool();

    // 2. Read the first line into first, and every digit after it into second.
    open_read(data, "long3.dat");
    io_check();
    empty_long(first);
    empty_long(second);
    read_digits(first, data, digit_stop::at_eoln);
    read_digits(second, data, digit_stop::at_eof);
    close_file(data);
    io_check();

    // 3. The product; total stays empty when second has no digit.
    if (!mul_long(total, first, second)) run_error(capacity_failure);

    // 4. Write the product, with no line end.
    open_write(data, "long3.sol");
    io_check();
    write_long(data, total);
    close_file(data);
    io_check();

    // 5. End with exit status 0.
    end_tool();
}
