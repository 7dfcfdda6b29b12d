// SPDX-License-Identifier: MIT
// What only the system calls show: on a character device a minus sign is a
// write of its own, and every file a tool opens it also closes, the input
// before the output is opened. Seen through strace where the machine has it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>

#include "e2e_config.h"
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

// A tool of the table, and the bytes of its input for a normal run.
struct file_pair {
    const tool_facts* tool;
    const char* input_bytes;
};

class every_file_closed : public ::testing::TestWithParam<file_pair> {};

// The opens and closes of the tool's two files, in order: the input is
// opened and closed, and only then the output is opened and closed.
TEST_P(every_file_closed, in_a_normal_run) {
    SKIP_WITHOUT_POSIX_FIXTURE(posix_fixture::strace);
    if (!strace_usable()) GTEST_SKIP() << "strace cannot trace the tools here";
    const file_pair& p = GetParam();
    scratch_dir dir;
    dir.write(p.tool->input, p.input_bytes);
    std::regex open_call("^(?:\\d+ +)?open(?:at)?\\((?:[^,]*, )?\"([^\"]+)\", [^)]*\\) += (\\d+)");
    std::regex close_call("^(?:\\d+ +)?close\\((\\d+)<[^>]*/([^/>]+)>\\) += 0");
    std::vector<std::string> events;
    std::map<std::string, std::string> name_of_fd;
    for (const std::string& line : trace(p.tool->name, dir, "open,openat,close")) {
        std::smatch m;
        if (std::regex_search(line, m, open_call) && (m[1] == p.tool->input || m[1] == p.tool->output)) {
            events.push_back("open " + m[1].str());
            name_of_fd[m[2]] = m[1];
        } else if (std::regex_search(line, m, close_call) && name_of_fd.count(m[1]) != 0 &&
                   name_of_fd[m[1]] == m[2]) {
            events.push_back("close " + m[2].str());
            name_of_fd.erase(m[1]);
        }
    }
    std::string in = p.tool->input, out = p.tool->output;
    EXPECT_EQ(events, (std::vector<std::string>{"open " + in, "close " + in, "open " + out, "close " + out}));
}

INSTANTIATE_TEST_SUITE_P(tools, every_file_closed,
                         ::testing::Values(file_pair{&tool_named("bigprod"), "12\r\n34\r\n"},
                                           file_pair{&tool_named("permcount"), "3\r\n"},
                                           file_pair{&tool_named("bigscale"), "12\r\n3\r\n"},
                                           file_pair{&tool_named("bigsum"), "12\r\n3\r\n"},
                                           file_pair{&tool_named("bigpow"), "2 3\r\n"}),
                         [](const ::testing::TestParamInfo<file_pair>& i) { return std::string(i.param.tool->name); });

}  // namespace
}  // namespace e2e
