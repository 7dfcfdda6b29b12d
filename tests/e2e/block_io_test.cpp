// SPDX-License-Identifier: MIT
// Data files are read and written in whole buffers, never a character per
// system call. Seen through strace where the machine has it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "e2e_config.h"
#include "harness.h"
#include "exact.h"

namespace e2e {
namespace {

struct io_call {
    bool is_write;
    long bytes;
};

// The reads and writes the tool made on the file called name.
std::vector<io_call> data_file_calls(const std::string& tool, const scratch_dir& dir, const std::string& name) {
    // Through a runner (an emulator) the tool's calls are made by the runner,
    // so strace follows it and its children, and puts a pid in front.
    std::string command = "cd '" + dir.path() + "' && strace -f -qq -y -e trace=read,write -o strace.out";
    for (const std::string& word : tool_command(tool)) command += " '" + word + "'";
    command += " </dev/null >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    std::istringstream trace(dir.read("strace.out").value_or(""));
    // Short calls are padded with blanks before the result; through a runner
    // each line starts with the pid.
    std::regex call("^(?:\\d+ +)?(read|write)\\(\\d+<[^>]*/" + name + ">, .*\\) += (\\d+)");
    std::vector<io_call> calls;
    for (std::string line; std::getline(trace, line);) {
        std::smatch m;
        if (std::regex_search(line, m, call)) calls.push_back({m[1] == "write", std::stol(m[2])});
    }
    return calls;
}

// Through an emulator of another system (Wine) the calls strace sees are the
// emulator's own, not the tool's.
bool strace_usable() {
    return !TOOLS_ON_WINDOWS && std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
}

TEST(block_io, a_table_is_written_in_whole_buffers) {
    SKIP_WITHOUT_POSIX_FIXTURE(posix_fixture::strace);
    if (!strace_usable()) GTEST_SKIP() << "strace cannot trace the tools here";
    scratch_dir dir;
    constexpr const tool_facts& permcount = tool_named("permcount");
    dir.write(permcount.input, "200\r\n");
    std::vector<io_call> calls = data_file_calls(permcount.name, dir, permcount.output);
    std::size_t size = dir.read(permcount.output).value_or("").size();
    ASSERT_GT(size, 8u * 4096);  // several buffers
    std::vector<long> writes;
    for (const io_call& c : calls)
        if (c.is_write) writes.push_back(c.bytes);
    ASSERT_EQ(writes.size(), size / 4096 + 1);
    for (std::size_t i = 0; i + 1 < writes.size(); ++i) EXPECT_EQ(writes[i], 4096);
}

TEST(block_io, an_input_is_read_in_whole_buffers) {
    SKIP_WITHOUT_POSIX_FIXTURE(posix_fixture::strace);
    if (!strace_usable()) GTEST_SKIP() << "strace cannot trace the tools here";
    scratch_dir dir;
    std::string input = std::string(1000, '7') + "\r\n";
    for (int line = 0; line < 100; ++line) input += "9 \t 8 - , . ;\r\n";  // few digits, many characters
    constexpr const tool_facts& bigprod = tool_named("bigprod");
    dir.write(bigprod.input, input);
    std::vector<io_call> calls = data_file_calls(bigprod.name, dir, bigprod.input);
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
    constexpr const tool_facts& bigpow = tool_named("bigpow");
    dir.write(bigpow.input, "2 40\r\n");
    std::vector<io_call> calls = data_file_calls(bigpow.name, dir, "null");
    std::size_t digits = 0;
    for (unsigned long k = 1; k <= 40; ++k) digits += support::padded(support::power(2, k)).size();
    std::size_t writes = 0;
    for (const io_call& c : calls) {
        if (!c.is_write) continue;
        ++writes;
        EXPECT_EQ(c.bytes, 1);
    }
    EXPECT_EQ(writes, digits);
    std::vector<io_call> result = data_file_calls(bigpow.name, dir, bigpow.output);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].bytes, 13);  // 2^40 = 1099511627776
}

}  // namespace
}  // namespace e2e
