// bigprod: the number on the first line of "long3.dat" times the number made
// of every digit after it, written to "long3.sol", one shifted row per digit.
#include "io_check.h"
#include "long_num.h"
#include "run_error.h"
#include "text_file.h"

namespace {
constexpr std::int32_t long_cap = 1000;
text_file data;
long_num<long_cap> first;
long_num<long_cap> second;
long_num<2 * long_cap> row;    // room for any product of two accepted factors
long_num<2 * long_cap> total;
std::int32_t shift;
}  // namespace

int main() {
    // 1. Start as a console program.
    start_console_tool();

    // 2. Read the first line into first, and every digit after it into second.
    open_read(data, "long3.dat");
    io_check();
    clear_long(first);
    clear_long(second);
    read_digits(first, data, at_eoln);
    read_digits(second, data, at_eof);
    close_file(data);
    io_check();

    // 3. For each digit of second, from the least significant: first times
    //    the digit, moved up to the digit's place, added into total.
    for (shift = 1; shift <= second.d[0]; ++shift) {
        if (!mul_small(row, first, second.d[shift])) run_error(capacity_failure);
        std::int32_t lift = shift - 1;
        if (row.d[0] + lift > row.cap) run_error(capacity_failure);
        for (std::int32_t i = row.d[0]; i >= 1; --i) row.d[i + lift] = row.d[i];
        row.d[0] += lift;
        for (std::int32_t i = 1; i <= lift; ++i) row.d[i] = 0;
        if (!add_long(total, row, total)) run_error(capacity_failure);
    }

    // 4. Write the product, with no line end.
    open_write(data, "long3.sol");
    io_check();
    write_long(data, total);
    close_file(data);
    io_check();

    // 5. End with exit status 0.
    end_tool();
}
