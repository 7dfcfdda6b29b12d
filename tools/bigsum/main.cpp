// SPDX-License-Identifier: MIT
// bigsum: the sum of the numbers on the first two lines of "long.txt",
// written as one line to "rez.txt". A windowed program: it never writes to
// the standard output, and reports a failure in a message box.
#include "failure.h"
#include "long_num.h"
#include "long_text.h"
#include "run_error.h"
#include "text_file.h"
#include "tool_row.h"  // long_cap, from the table of tools

namespace {
text_file in_file;
text_file out_file;
long_num<long_cap> addend_a;
long_num<long_cap> addend_b;
long_num<long_cap + 1> sum;  // room for the final carry of two full addends
}  // namespace

int main() {
    // 1. Start as a windowed program.
    start_windowed_tool();

    // 2. Read line 1, pass over its line end, read line 2.
    open_read(in_file, "long.txt");
    io_check();
    read_digits(addend_a, in_file, digit_stop::at_eoln);
    read_char(in_file);
    skip_line(in_file);
    io_check();
    read_digits(addend_b, in_file, digit_stop::at_eoln);
    close_file(in_file);
    io_check();

    // 3. Add digit by digit over the longer addend.
    if (!add_long(sum, addend_a, addend_b)) run_error(capacity_failure);

    // 4. Write the sum and one line end.
    open_write(out_file, "rez.txt");
    io_check();
    write_long(out_file, sum);
    write_eol(out_file);
    io_check();
    close_file(out_file);
    io_check();

    // 5. End with exit status 0.
    end_tool();
}
