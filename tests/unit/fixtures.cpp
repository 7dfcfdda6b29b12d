// SPDX-License-Identifier: MIT
#include "fixtures.h"

#include <stdexcept>

namespace unit {

reader::reader(const std::string& bytes) {
    // A failure left pending by earlier code would otherwise be taken for this open's and make the
    // check below throw.
    clear_failure();
    open_read(f, dir_.write("in", bytes).c_str());
    if (pending_failure() != 0) throw std::runtime_error("cannot open the test input");
}

reader::~reader() {
    // A test may already have closed f itself.
    if (f.state != file_state::closed) close_file(f);
    clear_failure();
}

std::string rest_of(text_file& f) {
    std::string s;
    while (!at_eof(f)) s += static_cast<char>(read_char(f));
    return s;
}

}  // namespace unit
