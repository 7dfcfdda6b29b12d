// SPDX-License-Identifier: MIT
// Each tool under valgrind's memcheck on inputs that reach the edges of its
// reading and writing: the run must give the same status, console text and
// output file as without it, and memcheck must find nothing (no read of a
// byte that was never written, none outside the tool's own memory).

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_bytes.h"
#include "scratch.h"
#include "tool_table.h"

namespace {

using support::file_bytes;

struct run_end {
    int status = -1;  // the exit status, or 128 + the signal
    std::string out;
    std::optional<std::string> output;
    std::string memcheck;  // what memcheck reported
};

// Runs the tool in a fresh directory holding the input, with three empty
// lines as its standard input; under memcheck when asked.
run_end run(const tool_table::tool_facts& tool, const std::string& input, bool memcheck) {
    support::scratch_dir dir("memcheck");
    std::string work = dir.path() + "/work";
    ::mkdir(work.c_str(), 0755);
    std::ofstream(work + "/" + tool.input, std::ios::binary) << input;
    std::ofstream(dir.path() + "/console.in", std::ios::binary) << "\n\n\n";
    std::string program = std::string(REAL_TOOL_DIR) + "/" + tool.name;
    std::string log = dir.path() + "/memcheck.log";
    int in = ::open((dir.path() + "/console.in").c_str(), O_RDONLY | O_CLOEXEC);
    int out = ::open((dir.path() + "/out").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) throw std::runtime_error("cannot set up the standard files");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        if (chdir(work.c_str()) != 0) _exit(126);
        alarm(60);
        std::string log_option = "--log-file=" + log;
        if (memcheck)
            execl(VALGRIND_PROGRAM, VALGRIND_PROGRAM, "--tool=memcheck", "--quiet", log_option.c_str(),
                  program.c_str(), static_cast<char*>(nullptr));
        else
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(in);
    ::close(out);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run_end r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = file_bytes(dir.path() + "/out").value_or("");
    r.output = file_bytes(work + "/" + tool.output);
    r.memcheck = file_bytes(log).value_or("");
    return r;
}

struct memcheck_case {
    const char* name;
    const char* tool;
    std::string input;
};

void PrintTo(const memcheck_case& c, std::ostream* os) { *os << c.name; }

class under_memcheck : public ::testing::TestWithParam<memcheck_case> {};

TEST_P(under_memcheck, runs_as_without_it_and_reads_only_what_was_written) {
    const memcheck_case& c = GetParam();
    const tool_table::tool_facts* tool = tool_table::find(c.tool);
    ASSERT_NE(tool, nullptr);
    run_end plain = run(*tool, c.input, false);
    run_end checked = run(*tool, c.input, true);
    EXPECT_EQ(checked.memcheck, "");
    EXPECT_EQ(checked.status, plain.status);
    EXPECT_EQ(checked.out, plain.out);
    EXPECT_EQ(checked.output, plain.output);
}

std::string nines(std::size_t n) { return std::string(n, '9'); }

INSTANTIATE_TEST_SUITE_P(
    tools, under_memcheck,
    ::testing::Values(
        // An integer token of one digit after an optional sign: nothing past
        // its end is looked at (the buffer holds earlier tokens' bytes, or
        // none).
        memcheck_case{"count_0", "permcount", "0\r\n"},
        memcheck_case{"count_12", "permcount", "12\r\n"},
        memcheck_case{"multiplier_0", "bigscale", "12\r\n0\r\n"},
        memcheck_case{"multiplier_plus_0", "bigscale", "12\r\n+0\r\n"},
        memcheck_case{"multiplier_minus_0", "bigscale", "12\r\n-0\r\n"},
        memcheck_case{"multiplier_prefix_alone", "bigscale", "12\r\n0x\r\n"},
        memcheck_case{"exponent_0_after_a_hex_base", "bigpow", "0x5 0\r\n"},
        memcheck_case{"exponent_minus_0_after_a_dollar_base", "bigpow", "$7 -0\r\n"},
        memcheck_case{"base_0", "bigpow", "0 3\r\n"},
        // Long numbers at their capacity, and past it.
        memcheck_case{"product_of_1000_nines_squared", "bigprod", nines(1000) + "\r\n" + nines(1000)},
        memcheck_case{"factor_of_1001_digits", "bigprod", nines(1001) + "\r\n7"},
        memcheck_case{"scaled_by_the_largest", "bigscale", nines(1000) + "\r\n-2147483648\r\n"},
        memcheck_case{"sum_with_the_last_carry", "bigsum", nines(100) + "\r\n" + nines(100) + "\r\n"},
        memcheck_case{"table_past_its_room", "permcount", "460\r\n"},
        memcheck_case{"power_of_many_steps", "bigpow", "-99 40\r\n"}),
    [](const ::testing::TestParamInfo<memcheck_case>& i) { return std::string(i.param.name); });

}  // namespace
