// SPDX-License-Identifier: MIT
// bigpow end to end: its input file in, the trace on the console, its output
// file out after the last step (the files named in tools/table.txt).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "harness.h"
#include "exact.h"

namespace e2e {
namespace {

constexpr const tool_facts& bigpow = tool_named("bigpow");

// The file and the trace for base and exponent, as bigpow writes them.
std::string power_of(long long base, int exponent) {
    return support::signed_padded(
        support::power(mpz_class(static_cast<long>(base)), static_cast<unsigned long>(exponent < 0 ? 0 : exponent)));
}

std::string trace_of(long long base, int exponent) {
    std::string text;
    for (int k = 1; k <= exponent; ++k) text.append(power_of(base, k));
    return text;
}

tool_case power_case(const char* name, long long base, int exponent) {
    return tool_case{.name = name, .input = std::to_string(base) + " " + std::to_string(exponent) + "\r\n",
                     .output_after = power_of(base, exponent), .console = trace_of(base, exponent)};
}

run_options stdin_bytes(const std::string& bytes) {
    run_options o;
    o.input = input_kind::bytes;
    o.input_bytes = bytes;
    return o;
}

class bigpow_cases : public ::testing::TestWithParam<tool_case> {};

TEST_P(bigpow_cases, run) { check_case(bigpow, GetParam()); }

const std::string old_output = "old power";

INSTANTIATE_TEST_SUITE_P(
    table, bigpow_cases,
    ::testing::Values(
        tool_case{.name = "worked_example", .input = crlf({"2", "10"}), .output_after = "1024",
                  .console = "2481632641282565121024"},
        tool_case{.name = "top_element_grows", .input = crlf({"99", "3"}), .output_after = "970299",
                  .console = "999801970299"},
        tool_case{.name = "one_line_and_text_after", .input = "2 4 junk\r\nmore\r\n", .output_after = "16",
                  .console = "24816"},
        tool_case{.name = "exponent_zero", .input = crlf({"5", "0"}), .output_before = old_output, .output_after = "1"},
        tool_case{.name = "exponent_negative", .input = crlf({"5", "-3"}), .output_after = "1"},
        tool_case{.name = "empty_file", .input = "", .output_after = "1"},
        tool_case{.name = "base_only", .input = crlf({"7"}), .output_after = "1"},
        tool_case{.name = "exponent_one", .input = crlf({"7", "1"}), .output_after = "7", .console = "7"},
        tool_case{.name = "base_zero", .input = crlf({"0", "3"}), .output_after = "0", .console = "000"},
        tool_case{.name = "base_one", .input = crlf({"1", "4"}), .output_after = "1", .console = "1111"},
        tool_case{.name = "base_ten", .input = crlf({"10", "3"}), .output_after = "1000", .console = "101001000"},
        tool_case{.name = "hex_tokens", .input = crlf({"$2", "0x3"}), .output_after = "8", .console = "248"},
        power_case("largest_base_once", 2147483647, 1),
        power_case("largest_base_squared", 2147483647, 2),
        power_case("eleven_to_the_300th", 11, 300),
        power_case("two_to_the_3321st", 2, 3321),
        // A negative base gives the signed power; a zero power has no sign.
        tool_case{.name = "negative_base", .input = crlf({"-2", "3"}), .output_after = "-8", .console = "-24-8"},
        tool_case{.name = "negative_base_even", .input = crlf({"-3", "2"}), .output_after = "9", .console = "-39"},
        tool_case{.name = "negative_base_exponent_zero", .input = crlf({"-2", "0"}), .output_after = "1"},
        tool_case{.name = "negative_ten", .input = crlf({"-10", "1"}), .output_after = "-10", .console = "-10"},
        power_case("most_negative_base", -2147483647LL - 1, 3),
        power_case("negative_base_many_steps", -7, 40),
        // How the standard input is given changes nothing in what is written.
        tool_case{.name = "waits_on_a_file_of_lines", .input = crlf({"3", "4"}), .output_after = "81",
                  .console = "392781", .options = stdin_bytes("a\r\nb\r\n")},
        tool_case{.name = "ctrl_z_ends_the_waits", .input = crlf({"3", "4"}), .output_after = "81", .console = "392781",
                  .options = stdin_bytes("\x1a\r\nb\r\n")},
        // Failures: no trace, or the trace so far and then the report.
        tool_case{.name = "joined_text", .input = crlf({"2", "3x"}), .output_before = old_output,
                  .output_after = old_output, .status = 106},
        tool_case{.name = "bad_base", .input = crlf({"2x", "3"}), .output_before = old_output,
                  .output_after = old_output, .status = 106},
        tool_case{.name = "base_out_of_range", .input = crlf({"2147483648", "3"}), .output_before = old_output,
                  .output_after = old_output, .status = 106},
        tool_case{.name = "missing_input", .output_before = old_output, .output_after = old_output,
                  .status = 2, .setup = setup_kind::no_input},
        tool_case{.name = "output_is_directory", .input = crlf({"2", "3"}), .status = {21, 5}, .console = "248",
                  .setup = setup_kind::output_is_directory},
        tool_case{.name = "disk_full", .input = crlf({"2", "3"}), .status = 28, .console = "248",
                  .setup = setup_kind::output_is_full},
        tool_case{.name = "too_many_digits", .input = crlf({"2", "3322"}), .output_before = old_output,
                  .output_after = old_output, .status = 201, .console = trace_of(2, 3321)},
        tool_case{.name = "no_standard_input", .input = crlf({"2", "3"}), .output_before = old_output,
                  .output_after = old_output, .status = 104, .console = "2",
                  .options = run_options{.input = input_kind::closed}}),
    case_name());

TEST(bigpow, closed_standard_output_fails_at_the_first_power) {
    scratch_dir dir;
    dir.write(bigpow.input, crlf({"2", "3"}));
    run_options o;
    o.output = output_kind::closed;
    run_result r = run_tool(bigpow.name, dir, o);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 105);
    EXPECT_EQ(dir.read(bigpow.output), std::nullopt);
}

// A trace written to a pipe nobody reads is a failure with the system's
// number, 32, at the write that meets it: never a kill by a signal.
TEST(bigpow, a_closed_pipe_is_a_failure_not_a_signal) {
    SKIP_WITHOUT_POSIX_FIXTURE(posix_fixture::sigpipe);
    run_options o;
    o.output = output_kind::broken_pipe;
    {
        // A trace longer than the buffer meets the pipe during the steps.
        scratch_dir dir;
        dir.write(bigpow.input, crlf({"1", "10000"}));
        dir.write(bigpow.output, "old");
        run_result r = run_tool(bigpow.name, dir, o);
        ASSERT_TRUE(r.exited) << "ended by signal " << r.status;
        EXPECT_EQ(r.status, 32);
        EXPECT_EQ(dir.read(bigpow.output), "old");
    }
    {
        // A short trace meets it when it is written out at the end.
        scratch_dir dir;
        dir.write(bigpow.input, crlf({"2", "3"}));
        run_result r = run_tool(bigpow.name, dir, o);
        ASSERT_TRUE(r.exited) << "ended by signal " << r.status;
        EXPECT_EQ(r.status, 32);
    }
}

// On an interactive terminal each power is on the screen before its wait,
// each Enter lets one more step run, and the file comes after the last.
class terminal_session {
public:
    explicit terminal_session(const scratch_dir& dir) {
        int slave = -1;
        if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) return;
        pid_ = spawn_tool(bigpow.name, dir, slave, slave, slave);
        close(slave);
    }
    ~terminal_session() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            finish();
        }
        if (master_ >= 0) close(master_);
    }
    bool started() const { return pid_ > 0; }

    // Reads the screen until it ends with want, or gives up after a while.
    bool wait_for(const std::string& want) {
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (screen_.size() < want.size() || screen_.compare(screen_.size() - want.size(), want.size(), want) != 0) {
            if (std::chrono::steady_clock::now() > give_up || !read_some(500)) return false;
        }
        return true;
    }
    // True when nothing more appears for a short while.
    bool stays_quiet() { return !read_some(300); }
    void type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
    int finish() {
        int status = wait_tool(pid_);
        ended_ = true;
        while (read_some(100)) {
        }  // what the terminal still holds
        return status;
    }
    const std::string& screen() const { return screen_; }

private:
    bool read_some(int ms) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, ms) != 1) return false;
        char buf[256];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        screen_.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string screen_;
};

TEST(bigpow, on_a_terminal_each_power_shows_before_its_wait) {
    SKIP_WITHOUT_POSIX_FIXTURE(posix_fixture::pty);
    scratch_dir dir;
    dir.write(bigpow.input, crlf({"12", "3"}));
    terminal_session t(dir);
    ASSERT_TRUE(t.started());

    ASSERT_TRUE(t.wait_for("12")) << t.screen();
    EXPECT_TRUE(t.stays_quiet()) << "the second step waits for Enter";
    EXPECT_EQ(dir.read(bigpow.output), std::nullopt);

    t.type("typed text is discarded\r");
    ASSERT_TRUE(t.wait_for("\r\n144")) << t.screen();
    EXPECT_TRUE(t.stays_quiet());

    t.type("\r");
    ASSERT_TRUE(t.wait_for("\r\n1728")) << t.screen();
    EXPECT_TRUE(t.stays_quiet());
    EXPECT_EQ(dir.read(bigpow.output), std::nullopt) << "the file comes after the last wait";

    t.type("\r");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(t.screen(), "12typed text is discarded\r\n144\r\n1728\r\n");
    EXPECT_EQ(dir.read(bigpow.output), "1728");
}

TEST(bigpow, end_of_input_on_a_terminal_ends_the_waits) {
    SKIP_WITHOUT_POSIX_FIXTURE(posix_fixture::pty);
    scratch_dir dir;
    dir.write(bigpow.input, crlf({"2", "4"}));
    terminal_session t(dir);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for("2")) << t.screen();
    t.type("\x04");  // the terminal's end of input
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(dir.read(bigpow.output), "16");
    EXPECT_NE(t.screen().find("4816"), std::string::npos) << t.screen();
}

// What arrives on fd within ms milliseconds of quiet.
std::string arrived(int fd, int ms) {
    std::string got;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, ms) == 1) {
        char buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
        ms = 200;
    }
    return got;
}

TEST(bigpow, a_trace_into_a_pipe_stays_buffered_across_the_waits) {
    scratch_dir dir;
    dir.write(bigpow.input, crlf({"2", "3"}));
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = spawn_tool(bigpow.name, dir, in[0], out[1], 2);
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
}

TEST(bigpow, each_line_of_a_redirected_input_lets_one_step_run) {
    SKIP_WITHOUT_POSIX_FIXTURE(posix_fixture::pty);
    scratch_dir dir;
    dir.write(bigpow.input, crlf({"2", "4"}));
    int in[2];
    int master = -1, slave = -1;
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    pid_t pid = spawn_tool(bigpow.name, dir, in[0], slave, 2);  // the trace shows at once on a terminal
    ASSERT_GT(pid, 0);
    close(in[0]);
    close(slave);

    EXPECT_EQ(arrived(master, 20000), "2");
    ASSERT_EQ(write(in[1], "a\r\n", 3), 3);
    EXPECT_EQ(arrived(master, 20000), "4");
    ASSERT_EQ(write(in[1], "b\nc\n", 4), 4);
    std::string two_steps = arrived(master, 20000);
    if (two_steps == "8") two_steps += arrived(master, 20000);
    EXPECT_EQ(two_steps, "816");
    EXPECT_EQ(dir.read(bigpow.output), std::nullopt) << "the last step still waits";
    close(in[1]);  // the end of the input: no more waits
    EXPECT_EQ(wait_tool(pid), 0);
    EXPECT_EQ(dir.read(bigpow.output), "16");
    close(master);
}

}  // namespace
}  // namespace e2e
