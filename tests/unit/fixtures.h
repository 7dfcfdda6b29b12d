// SPDX-License-Identifier: MIT
// Small helpers for the core's unit tests: files with given bytes in a
// scratch directory, and a text_file opened on them.
#pragma once

#include <string>

#include "failure.h"
#include "scratch.h"
#include "text_file.h"

namespace unit {

// A scratch directory for one test, removed afterwards (the one of
// tests/support/scratch.h), named the way these tests name files.
class scratch : public support::scratch_dir {
public:
    scratch() : support::scratch_dir("core-test") {}
    std::string path(const std::string& name) const { return file(name); }
    // The file's bytes; "" when there is no such file.
    std::string read(const std::string& name) const { return scratch_dir::read(name).value_or(""); }
};

// A text_file open for reading on the given bytes, with no failure pending.
class reader {
public:
    explicit reader(const std::string& bytes);
    ~reader();
    text_file f;

private:
    scratch dir_;
};

// Everything left to read, by read_char, up to the end of data.
std::string rest_of(text_file& f);

}  // namespace unit
