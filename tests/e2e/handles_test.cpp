// SPDX-License-Identifier: MIT
// The standard handles a tool is given: closed, of no known type, or a pipe
// whose reader is gone. A tool needs the standard output only for what it
// writes there, and a failure report only its own stream; a write into a
// broken pipe is a failure with its number, never the end by the signal it
// raises.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "harness.h"

namespace e2e {
namespace {

constexpr const tool_facts& bigscale = tool_named("bigscale");
constexpr const tool_facts& bigsum = tool_named("bigsum");
constexpr const tool_facts& bigpow = tool_named("bigpow");

const std::string old = "old output";

// A run with standard handles that are closed or broken: the status and the
// output file, the report on the channel that is gone being lost.
struct handle_case {
    const char* name;
    const tool_facts* tool;
    std::optional<std::string> input;  // nothing: no input file
    run_options options;
    int status;
    std::optional<std::string> output_before;
    std::optional<std::string> output_after;  // what it must hold; nothing: no such file
    bool output_checked = true;
};
void PrintTo(const handle_case& c, std::ostream* os) { *os << c.name; }

class handles : public ::testing::TestWithParam<handle_case> {};

TEST_P(handles, run) {
    const handle_case& c = GetParam();
    if (c.options.output == output_kind::broken_pipe) SKIP_WITHOUT_POSIX_FIXTURE(posix_fixture::sigpipe);
    scratch_dir dir;
    if (c.input) dir.write(c.tool->input, *c.input);
    if (c.output_before) dir.write(c.tool->output, *c.output_before);
    run_result r = run_tool(c.tool->name, dir, c.options);
    ASSERT_TRUE(r.exited) << "ended by signal " << r.status;
    EXPECT_EQ(r.status, c.status);
    if (c.output_checked) {
        EXPECT_EQ(dir.read(c.tool->output), c.output_after);
    }
}

const run_options no_output{.output = output_kind::closed};
const run_options no_handles{.input = input_kind::closed, .output = output_kind::closed};
const run_options broken_pipe{.output = output_kind::broken_pipe};

INSTANTIATE_TEST_SUITE_P(
    table, handles,
    ::testing::Values(
        // A failure with no standard output still ends with its number; a
        // successful run never needs the standard output.
        handle_case{"bigscale_failure_without_standard_output", &bigscale, std::nullopt, no_output, 2},
        handle_case{"bigscale_without_standard_output", &bigscale, crlf({"21", "2"}), no_output, 0, {}, "42"},
        // bigsum never needs a standard handle.
        handle_case{"bigsum_without_standard_handles", &bigsum, crlf({"40", "2"}), no_handles, 0, {}, "42\r\n"},
        // bigpow's trace needs the standard output: it fails at the first power.
        handle_case{"bigpow_without_standard_output", &bigpow, crlf({"2", "3"}), no_output, 105},
        // A trace into a pipe nobody reads fails with the system's number,
        // 32, at the write that meets it: a trace longer than the buffer
        // during the steps, before the output file is touched ...
        handle_case{"bigpow_long_trace_into_a_broken_pipe", &bigpow, crlf({"1", "10000"}), broken_pipe, 32, "old",
                    "old"},
        // ... and a short one when it is written out at the end.
        handle_case{"bigpow_short_trace_into_a_broken_pipe", &bigpow, crlf({"2", "3"}), broken_pipe, 32, {}, {},
                    false}),
    case_name());

// A standard handle whose type cannot be told (on Windows, one that names
// nothing) is no handle: the tool ends exactly as without it, with the same
// status, report and files. bigpow's trace needs the standard output and
// its waits the standard input: without them it fails before its output
// file. A POSIX descriptor always has a type, so there only the runs
// without the handles are made.
TEST(handles, of_no_known_type_are_as_none) {
    struct as_none {
        const char* name;
        bool input;   // the standard input of no known type, or none
        bool output;  // the same for the standard output
        int status;
    };
    const as_none cases[] = {
        {"input", true, false, 104},
        {"output", false, true, 105},
        {"both", true, true, 105},
    };
    for (const as_none& c : cases) {
        SCOPED_TRACE(c.name);
        run_options unknown;
        run_options none;
        if (c.input) {
            unknown.input = input_kind::no_known_type;
            none.input = input_kind::closed;
        }
        if (c.output) {
            unknown.output = output_kind::no_known_type;
            none.output = output_kind::closed;
        }
        scratch_dir none_dir;
        scratch_dir unknown_dir;
        for (const scratch_dir* dir : {&none_dir, &unknown_dir}) {
            dir->write(bigpow.input, crlf({"2", "3"}));
            dir->write(bigpow.output, old);
        }
        run_result none_run = run_tool(bigpow.name, none_dir, none);
        EXPECT_EQ(none_run.status, c.status);
        EXPECT_EQ(none_dir.read(bigpow.output), old);
        if (!tools_on_windows()) continue;
        run_result unknown_run = run_tool(bigpow.name, unknown_dir, unknown);
        EXPECT_EQ(unknown_run.status, none_run.status);
        EXPECT_EQ(unknown_run.out, none_run.out);
        EXPECT_EQ(unknown_run.err, none_run.err);
        EXPECT_EQ(unknown_dir.read(bigpow.output), none_dir.read(bigpow.output));
    }
}

// The failure report written into a pipe whose reader is gone: the write
// fails and the tool still ends with the failure's number, never by the
// signal such a write raises. Each tool runs without its input (2); bigsum
// writes its report to the standard error on this system.
class report_into_broken_pipe : public ::testing::TestWithParam<tool_facts> {};

TEST_P(report_into_broken_pipe, ends_with_the_failure_number) {
    SKIP_WITHOUT_POSIX_FIXTURE(posix_fixture::sigpipe);
    const tool_facts& info = GetParam();
    scratch_dir dir;
    dir.write(info.output, old);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ::close(fds[0]);
    int null_in = ::open("/dev/null", O_RDONLY);
    int null_out = ::open("/dev/null", O_WRONLY);
    pid_t pid = info.windowed ? spawn_tool(info.name, dir, null_in, null_out, fds[1])
                              : spawn_tool(info.name, dir, null_in, fds[1], null_out);
    ::close(fds[1]);
    ::close(null_in);
    ::close(null_out);
    EXPECT_EQ(wait_tool(pid), 2) << "128 + the signal when a signal ended it";
    EXPECT_EQ(dir.read(info.output), old);
}

INSTANTIATE_TEST_SUITE_P(tools, report_into_broken_pipe, ::testing::ValuesIn(tool_table::all_tools), tool_row_name());

// A failure report needs only its own stream: the console tools' on the
// standard output with the standard error closed, bigsum's on the standard
// error with the standard output closed (its stream on this system).
TEST(report, needs_only_its_own_stream) {
    SKIP_WITHOUT_POSIX_FIXTURE("a process started with one standard descriptor closed and another captured");
    for (const tool_facts* info : {&bigscale, &bigsum}) {
        SCOPED_TRACE(info->name);
        scratch_dir dir;
        std::string name = dir.file("captured");
        int captured = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(captured, 0);
        int null_in = ::open("/dev/null", O_RDONLY);
        pid_t pid = info->windowed ? spawn_tool(info->name, dir, null_in, -1, captured)
                                   : spawn_tool(info->name, dir, null_in, captured, -1);
        ::close(captured);
        ::close(null_in);
        EXPECT_EQ(wait_tool(pid), 2);
        std::string text = dir.read("captured").value_or("");
        EXPECT_TRUE(info->windowed ? is_window_report(text, 2) : is_console_report(text, 2))
            << ::testing::PrintToString(text);
    }
}

}  // namespace
}  // namespace e2e
