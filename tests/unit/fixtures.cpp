#include "fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace unit {

scratch::scratch() {
    const char* t = std::getenv("TMPDIR");
    std::string name = std::string(t != nullptr && *t != '\0' ? t : "/tmp") + "/core-test-XXXXXX";
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = name;
}

scratch::~scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string scratch::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path(name), std::ios::binary);
    out << bytes;
    return path(name);
}

std::string scratch::read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

reader::reader(const std::string& bytes) {
    clear_failure();
    open_read(f, dir_.write("in", bytes).c_str());
    if (pending_failure() != 0) throw std::runtime_error("cannot open the test input");
}

reader::~reader() {
    if (f.state != file_state::closed) close_file(f);
    clear_failure();
}

std::string rest_of(text_file& f) {
    std::string s;
    while (!at_eof(f)) s += static_cast<char>(read_char(f));
    return s;
}

}  // namespace unit
