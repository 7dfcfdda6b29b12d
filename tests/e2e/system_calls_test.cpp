// SPDX-License-Identifier: MIT
// What only the system calls show, seen through strace where the machine
// has it: data files are read and written in whole buffers, never a
// character per call; a character device gets each element, and a minus
// sign, as a write of its own, at once; and every file a tool opens it also
// closes, the input before the output is opened.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>

#include "e2e_config.h"
#include "exact.h"
#include "harness.h"

namespace e2e {
namespace {

// Through an emulator of another system (Wine) the calls strace sees are the
// emulator's own, not the tool's.
bool strace_usable() {
    return !TOOLS_ON_WINDOWS && std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
}

// The lines of strace's account of the tool run in dir with the standard
// input and output on /dev/null; through a runner (an emulator) strace
// follows it and its children, and each line starts with a pid.
std::vector<std::string> trace(const std::string& tool, const scratch_dir& dir, const std::string& calls) {
    std::string command = "cd '" + dir.path() + "' && strace -f -qq -y -s 64 -e trace=" + calls + " -o strace.out";
    for (const std::string& word : tool_command(tool)) command += " '" + word + "'";
    command += " </dev/null >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "the tool did not end with 0 under strace";
    std::istringstream text(dir.read("strace.out").value_or(""));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

struct io_call {
    bool is_write;
    long bytes;
};

// The reads and writes the tool made on the file called name.
std::vector<io_call> data_file_calls(const std::string& tool, const scratch_dir& dir, const std::string& name) {
    // Short calls are padded with blanks before the result.
    std::regex call("^(?:\\d+ +)?(read|write)\\(\\d+<[^>]*/" + name + ">, .*\\) += (\\d+)");
    std::vector<io_call> calls;
    for (const std::string& line : trace(tool, dir, "read,write")) {
        std::smatch m;
        if (std::regex_search(line, m, call)) calls.push_back({m[1] == "write", std::stol(m[2])});
    }
    return calls;
}

TEST(system_calls, a_table_is_written_in_whole_buffers) {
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

TEST(system_calls, an_input_is_read_in_whole_buffers) {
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
TEST(system_calls, a_character_device_gets_each_element_as_it_comes) {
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

// bigpow's trace on /dev/null, a character device: every element is a write
// statement that is passed on at once, and so is the minus sign of a
// negative power. (-3)^1, ^2, ^3 are -3, 9, -27.
TEST(system_calls, a_minus_sign_is_a_write_of_its_own_on_a_character_device) {
    SKIP_WITHOUT_POSIX_FIXTURE(posix_fixture::strace);
    if (!strace_usable()) GTEST_SKIP() << "strace cannot trace the tools here";
    scratch_dir dir;
    dir.write("long1.dat", "-3 3\r\n");
    std::regex write_call("^(?:\\d+ +)?write\\(1</dev/null>, \"([^\"]*)\", \\d+\\) += \\d+");
    std::vector<std::string> writes;
    for (const std::string& line : trace("bigpow", dir, "write")) {
        std::smatch m;
        if (std::regex_search(line, m, write_call)) writes.push_back(m[1]);
    }
    EXPECT_EQ(writes, (std::vector<std::string>{"-", "3", "9", "-", "2", "7"}));
    EXPECT_EQ(dir.read("long1.sol"), "-27");
}

// permcount's table into a character device (long2.sol a link to
// /dev/null): each write statement is passed on at its end, the line number
// with its dashes, the factorial's element, the line end.
TEST(system_calls, each_statement_of_a_table_line_is_a_write_of_its_own_on_a_character_device) {
    SKIP_WITHOUT_POSIX_FIXTURE(posix_fixture::strace);
    if (!strace_usable()) GTEST_SKIP() << "strace cannot trace the tools here";
    scratch_dir dir;
    dir.write("long2.dat", "3\r\n");
    ASSERT_EQ(symlink("/dev/null", dir.file("long2.sol").c_str()), 0);
    std::regex write_call("^(?:\\d+ +)?write\\(\\d+</dev/null>, \"([^\"]*)\", \\d+\\) += \\d+");
    std::vector<std::string> writes;
    for (const std::string& line : trace("permcount", dir, "write")) {
        std::smatch m;
        if (std::regex_search(line, m, write_call)) writes.push_back(m[1]);
    }
    EXPECT_EQ(writes, (std::vector<std::string>{"1--------", "1", "\\r\\n", "2--------", "2", "\\r\\n",
                                                "3--------", "6", "\\r\\n"}));
}

class every_file_closed : public ::testing::TestWithParam<tool_facts> {};

// The opens and closes of the tool's two files in a run on its example, in
// order: the input is opened and closed, and only then the output is opened
// and closed.
TEST_P(every_file_closed, in_a_normal_run) {
    SKIP_WITHOUT_POSIX_FIXTURE(posix_fixture::strace);
    if (!strace_usable()) GTEST_SKIP() << "strace cannot trace the tools here";
    const tool_facts& tool = GetParam();
    scratch_dir dir;
    dir.write(tool.input, example_of(tool).input);
    std::regex open_call("^(?:\\d+ +)?open(?:at)?\\((?:[^,]*, )?\"([^\"]+)\", [^)]*\\) += (\\d+)");
    std::regex close_call("^(?:\\d+ +)?close\\((\\d+)<[^>]*/([^/>]+)>\\) += 0");
    std::vector<std::string> events;
    std::map<std::string, std::string> name_of_fd;
    for (const std::string& line : trace(tool.name, dir, "open,openat,close")) {
        std::smatch m;
        if (std::regex_search(line, m, open_call) && (m[1] == tool.input || m[1] == tool.output)) {
            events.push_back("open " + m[1].str());
            name_of_fd[m[2]] = m[1];
        } else if (std::regex_search(line, m, close_call) && name_of_fd.count(m[1]) != 0 &&
                   name_of_fd[m[1]] == m[2]) {
            events.push_back("close " + m[2].str());
            name_of_fd.erase(m[1]);
        }
    }
    std::string in = tool.input, out = tool.output;
    EXPECT_EQ(events, (std::vector<std::string>{"open " + in, "close " + in, "open " + out, "close " + out}));
}

INSTANTIATE_TEST_SUITE_P(tools, every_file_closed, ::testing::ValuesIn(tool_table::all_tools), tool_row_name());

}  // namespace
}  // namespace e2e
