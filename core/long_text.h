// SPDX-License-Identifier: MIT
// Long numbers read from and written to text files: the digit runs of the
// input files and the decimal text of a result.
#pragma once

#include <cstdint>
#include <cstring>

#include "long_num.h"
#include "text_file.h"

// The loops on element arrays, as in long_num.h.
namespace long_ops {

// Pushes every decimal digit of f, up to the stop, onto x: each becomes the
// new least significant digit, so the run 907 gives the elements 7, 0, 9;
// every other byte is passed over, and the stop stays unread. The reading,
// the stop test and the failures are those of a loop of stop tests and
// read_char, each a statement with its check: a read error ends the tool
// with its number, and a digit that x has no room for (it is read) ends it
// with capacity_failure, x holding the digits before it.
void read_digits(std::int32_t* x, std::int32_t cap, text_file& f, digit_stop stop);

// write_int of x[n], ..., x[1], each a write statement with its check; each
// element in full, nothing between them.
void write(text_file& f, const std::int32_t* x);

// A "-" as a write statement of its own when negative is set and x is not
// zero, then write.
void write_signed(text_file& f, const std::int32_t* x, bool negative);

// write_signed of the element form of a running product (long_num.h) of
// count elements and limb[0..used): the same bytes, the same write
// statements where each is one (a character device gets the top element
// in full, then each digit, each a write of its own), the same buffers
// written out where the text goes into the buffer.
void write_signed_run(text_file& f, std::int32_t count, std::int32_t used, const std::uint32_t* limb,
                      bool negative);

}  // namespace long_ops

// The operations the tools call, each the loop above on a long_num.

template <std::int32_t C>
void read_digits(long_num<C>& x, text_file& f, digit_stop stop) {
    long_ops::read_digits(x.d, C, f, stop);
}

template <std::int32_t C>
void write_long(text_file& f, const long_num<C>& x) { long_ops::write(f, x.d); }

template <std::int32_t C>
void write_signed_long(text_file& f, const long_num<C>& x, bool negative) {
    long_ops::write_signed(f, x.d, negative);
}

template <std::int32_t C>
void write_long(text_file& f, const long_run<C>& x) {
    long_ops::write_signed_run(f, x.count, x.used, x.limb, false);
}

template <std::int32_t C>
void write_signed_long(text_file& f, const long_run<C>& x, bool negative) {
    long_ops::write_signed_run(f, x.count, x.used, x.limb, negative);
}
