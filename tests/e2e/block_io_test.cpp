// Data files are read and written in whole buffers, never a character per
// system call. Seen through strace where the machine has it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "e2e_config.h"
#include "harness.h"
#include "oracle.h"

namespace e2e {
namespace {

struct io_call {
    bool is_write;
    long bytes;
};

// The reads and writes the tool made on the file called name.
std::vector<io_call> data_file_calls(const std::string& tool, const scratch_dir& dir, const std::string& name) {
    std::string command = "cd '" + dir.path() + "' && strace -qq -y -e trace=read,write -o strace.out '" +
                          tool_path(tool) + "' </dev/null >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    std::istringstream trace(dir.read("strace.out").value_or(""));
    // Short calls are padded with blanks before the result.
    std::regex call("^(read|write)\\(\\d+<[^>]*/" + name + ">, .*\\) += (\\d+)");
    std::vector<io_call> calls;
    for (std::string line; std::getline(trace, line);) {
        std::smatch m;
        if (std::regex_search(line, m, call)) calls.push_back({m[1] == "write", std::stol(m[2])});
    }
    return calls;
}

bool strace_usable() {
    return std::string(TOOL_RUNNER).empty() && std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
}

TEST(block_io, a_table_is_written_in_whole_buffers) {
    if (!strace_usable()) GTEST_SKIP() << "strace cannot trace the tools here";
    scratch_dir dir;
    dir.write("long2.dat", "200\r\n");
    std::vector<io_call> calls = data_file_calls("permcount", dir, "long2.sol");
    std::size_t size = dir.read("long2.sol").value_or("").size();
    ASSERT_GT(size, 8u * 4096);  // several buffers
    std::vector<long> writes;
    for (const io_call& c : calls)
        if (c.is_write) writes.push_back(c.bytes);
    ASSERT_EQ(writes.size(), size / 4096 + 1);
    for (std::size_t i = 0; i + 1 < writes.size(); ++i) EXPECT_EQ(writes[i], 4096);
}

TEST(block_io, an_input_is_read_in_whole_buffers) {
    if (!strace_usable()) GTEST_SKIP() << "strace cannot trace the tools here";
    scratch_dir dir;
    std::string input = std::string(1000, '7') + "\r\n";
    for (int line = 0; line < 100; ++line) input += "9 \t 8 - , . ;\r\n";  // few digits, many characters
    dir.write("long3.dat", input);
    std::vector<io_call> calls = data_file_calls("bigprod", dir, "long3.dat");
    int reads = 0;
    for (const io_call& c : calls) reads += c.is_write ? 0 : 1;
    EXPECT_LE(reads, static_cast<int>(input.size() / 4096) + 2);
    EXPECT_GE(reads, 1);
}

// A character device gets every element of a number as a write of its own,
// at once: the trace of bigpow on /dev/null (a character device) is one
// write per digit, while the result file gets one.
TEST(block_io, a_character_device_gets_each_element_as_it_comes) {
    if (!strace_usable()) GTEST_SKIP() << "strace cannot trace the tools here";
    scratch_dir dir;
    dir.write("long1.dat", "2 40\r\n");
    std::vector<io_call> calls = data_file_calls("bigpow", dir, "null");
    std::size_t digits = 0;
    for (unsigned long k = 1; k <= 40; ++k) digits += big(2).pow(k).digits().size();
    std::size_t writes = 0;
    for (const io_call& c : calls) {
        if (!c.is_write) continue;
        ++writes;
        EXPECT_EQ(c.bytes, 1);
    }
    EXPECT_EQ(writes, digits);
    std::vector<io_call> result = data_file_calls("bigpow", dir, "long1.sol");
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].bytes, 13);  // 2^40 = 1099511627776
}

}  // namespace
}  // namespace e2e
