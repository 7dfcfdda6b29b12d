// Small helpers for the core's unit tests: files with given bytes in a
// scratch directory, and a text_file opened on them.
#pragma once

#include <string>

#include "failure.h"
#include "text_file.h"

namespace unit {

// A scratch directory for one test, removed afterwards.
class scratch {
public:
    scratch();
    ~scratch();
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const;  // returns the path
    std::string read(const std::string& name) const;

private:
    std::string dir_;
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
