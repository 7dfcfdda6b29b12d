// SPDX-License-Identifier: MIT
// permcount: the table of factorials 1!, 2!, ..., n! for the n in
// "long2.dat", one line "i--------i!" each, written to "long2.sol".
#include "failure.h"
#include "long_num.h"
#include "long_text.h"
#include "run_error.h"
#include "text_file.h"
#include "tool_row.h"  // long_cap, from the table of tools

namespace {
text_file data;
// The factorial, in limbs multiplied in place (its element count as a long_num's).
long_run<long_cap> fact;
std::int32_t n;
std::int32_t i;
}  // namespace

int main() {
    // 1. Start as a console program.
    start_console_tool();

    // 2. Read the count; the rest of its line is passed over.
    open_read(data, "long2.dat");
    io_check();
    n = read_int(data);
    skip_line(data);
    io_check();
    close_file(data);
    io_check();

    // 3. Create the table before computing anything.
    open_write(data, "long2.sol");
    io_check();

    // 4. One multiplication and one line per factor. When the next factorial
    //    has no room, the lines so far are kept and the run ends with 201.
    //    The factorial is multiplied in place.
    start_run(fact);
    for (std::int64_t step = 1; step <= n; ++step) {
        i = static_cast<std::int32_t>(step);
        if (!run_mul(fact, i)) {
            close_file(data);
            io_check();
            run_error(capacity_failure);
        }
        // fact is i! now.
        write_int(data, i);
        write_str(data, "--------");
        end_write(data);
        io_check();
        write_long(data, fact);
        write_eol(data);
        io_check();
    }
    close_file(data);
    io_check();

    // 5. End with exit status 0.
    end_tool();
}
