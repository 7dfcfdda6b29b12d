// SPDX-License-Identifier: MIT
// bigpow's waits: after each power it reads one line of the standard input,
// whatever that is: a file (the rows of bigpow_test.cpp), a pipe, a
// terminal, or under Wine a Windows console. On a terminal each power shows
// at once, into a pipe or a file the trace stays buffered.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "harness.h"

namespace e2e {
namespace {

constexpr const tool_facts& bigpow = tool_named("bigpow");

// The size of one read from a file or pipe.
constexpr std::size_t block = 4096;

// On a terminal each power is on the screen before its wait, a typed line is
// taken by one wait (and lets exactly one more step run), each Enter one
// more step, and the file comes only after the last wait.
TEST(waits, on_a_terminal_each_power_shows_before_its_wait_and_each_line_lets_one_step_run) {
    scratch_dir dir;
    dir.write(bigpow.input, crlf({"12", "3"}));
    terminal_session t(bigpow.name, dir);
    ASSERT_TRUE(t.started());

    ASSERT_TRUE(t.wait_for("12")) << t.screen();
    ASSERT_TRUE(t.wait_for_terminal_read()) << t.screen();
    EXPECT_TRUE(t.stays_quiet()) << "the second step waits: " << t.screen();
    EXPECT_EQ(dir.read(bigpow.output), std::nullopt);

    t.type("typed text is discarded\r");
    ASSERT_TRUE(t.wait_for("typed text is discarded\r\n144")) << t.screen();
    EXPECT_TRUE(t.stays_quiet()) << t.screen();

    t.type("\r");
    ASSERT_TRUE(t.wait_for("\r\n1728")) << t.screen();
    EXPECT_TRUE(t.stays_quiet()) << t.screen();
    EXPECT_EQ(dir.read(bigpow.output), std::nullopt) << "the file comes after the last wait";

    t.type("\r");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(t.screen(), "12typed text is discarded\r\n144\r\n1728\r\n");
    EXPECT_EQ(dir.read(bigpow.output), "1728");
}

// The terminal's end of input ends the waits: no later step waits, and the
// run ends normally. On POSIX that is Ctrl-D, on a Windows console Ctrl-Z
// then Enter, which the console echoes.
TEST(waits, the_end_of_input_on_a_terminal_ends_them) {
    struct end_of_input {
        const char* keys;
        const char* screen;  // what the terminal shows in the end
    };
    const end_of_input posix{"\x04", "24816"};
    const end_of_input windows{"\x1a\r", "2^Z\r\n4816"};
    const end_of_input& here = tools_on_windows() ? windows : posix;
    scratch_dir dir;
    dir.write(bigpow.input, crlf({"2", "4"}));
    terminal_session t(bigpow.name, dir);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for("2")) << t.screen();
    ASSERT_TRUE(t.wait_for_terminal_read()) << t.screen();
    t.type(here.keys);
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(t.screen(), here.screen) << "the three powers after the first with no wait";
    EXPECT_EQ(dir.read(bigpow.output), "16");
}

// A failure report goes to the terminal: the message, its NUL and the line
// end; the status is the failure's number.
TEST(waits, the_report_of_a_missing_input_is_on_the_terminal) {
    scratch_dir dir;
    terminal_session t(bigpow.name, dir);
    ASSERT_TRUE(t.started());
    EXPECT_EQ(t.finish(), 2);
    std::string s = t.screen();
    ASSERT_EQ(s.size(), 32u) << ::testing::PrintToString(s);
    EXPECT_TRUE(is_report_message(s.substr(0, 29), 2)) << s;
    EXPECT_EQ(s.substr(29), tools_on_windows() ? std::string("?\r\n") : std::string("\0\r\n", 3));
    EXPECT_EQ(dir.read(bigpow.output), std::nullopt);
}

// Each line of an input that comes through a pipe lets one step run; the
// trace goes to a terminal, where each power shows at once.
TEST(waits, each_line_of_a_piped_input_lets_one_step_run) {
    SKIP_WITHOUT_POSIX_FIXTURE(posix_fixture::pty);
    scratch_dir dir;
    dir.write(bigpow.input, crlf({"2", "4"}));
    terminal_session t(bigpow.name, dir, terminal_session::input::pipe);
    ASSERT_TRUE(t.started());

    ASSERT_TRUE(t.wait_for("2")) << t.screen();
    EXPECT_TRUE(t.stays_quiet()) << t.screen();
    t.feed("a\r\n");
    ASSERT_TRUE(t.wait_for("24")) << t.screen();
    EXPECT_TRUE(t.stays_quiet()) << t.screen();
    t.feed("b\nc\n");
    ASSERT_TRUE(t.wait_for("24816")) << t.screen();
    EXPECT_TRUE(t.stays_quiet()) << t.screen();
    EXPECT_EQ(dir.read(bigpow.output), std::nullopt) << "the last step still waits";
    t.close_input();  // the end of the input: no more waits
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(t.screen(), "24816");
    EXPECT_EQ(dir.read(bigpow.output), "16");
}

// The standard input in blocks: a short block read after a full one leaves
// bytes of the full one behind it in the buffer; none of them is read again
// (here an LF that would end a wait).
TEST(waits, a_short_block_after_a_full_one_is_read_to_its_end_only) {
    SKIP_WITHOUT_POSIX_FIXTURE(posix_fixture::pty);
    scratch_dir dir;
    dir.write(bigpow.input, crlf({"2", "4"}));
    terminal_session t(bigpow.name, dir, terminal_session::input::pipe);
    ASSERT_TRUE(t.started());
    // One full block of two lines (one write of 4096 bytes reaches the tool
    // whole): the first two waits.
    t.feed("a\n" + std::string(block - 3, 'b') + "\n");
    ASSERT_TRUE(t.wait_for("248")) << t.screen();
    // A block of one byte and no line end: the third wait goes on.
    t.feed("x");
    EXPECT_TRUE(t.stays_quiet()) << "the wait must go on until a line ends: " << t.screen();
    EXPECT_EQ(dir.read(bigpow.output), std::nullopt);
    t.close_input();  // the end of the input ends the wait
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(t.screen(), "24816");
    EXPECT_EQ(dir.read(bigpow.output), "16");
}

// Into a pipe the trace is not pushed out at the waits: it comes in one
// piece at the end.
TEST(waits, a_trace_into_a_pipe_stays_buffered_across_them) {
    scratch_dir dir;
    dir.write(bigpow.input, crlf({"2", "3"}));
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    // The tool's report channel is a file of the test's own, not the test's
    // standard error: under Wine the first program that starts in a prefix
    // starts the prefix's services too, which keep its handles open after
    // it ends, and ctest waits for the test's output to close.
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    pid_t pid = spawn_tool(bigpow.name, dir, in[0], out[1], fileno(err));
    ASSERT_GT(pid, 0);
    close(in[0]);
    close(out[1]);

    EXPECT_EQ(arrived(out[0], 300), "") << "the first power is not pushed out before its wait";
    ASSERT_EQ(write(in[1], "\n\n", 2), 2);
    EXPECT_EQ(arrived(out[0], 300), "") << "nor the second";
    EXPECT_EQ(dir.read(bigpow.output), std::nullopt);
    ASSERT_EQ(write(in[1], "\n", 1), 1);
    EXPECT_EQ(wait_tool(pid), 0);
    EXPECT_EQ(arrived(out[0], 100), "248");
    EXPECT_EQ(dir.read(bigpow.output), "8");
    close(in[1]);
    close(out[0]);
    std::fclose(err);
}

}  // namespace
}  // namespace e2e
