// SPDX-License-Identifier: MIT
// bigpow.exe on a Windows console: under Wine a program whose standard
// handles are a pseudo-terminal gets a real console, whose input is a
// character device read in cooked lines with echo, and where Ctrl-Z then
// Enter ends the input.
//
// What Wine's console host does with the terminal, and how the screen is
// read here: it wraps every write in ESC[?25l ... ESC[?25h (cursor off and
// on again) and ends a line with CR CR LF, both taken out before the screen
// is compared; it breaks lines at the terminal's width (25 x 80 here, wider
// than any line of these runs) and shows a NUL as '?'. It takes the terminal
// over (out of line mode) only at the first console read, so nothing is
// typed before that; and it leaves the terminal's signal keys on, so the
// suspend key is turned off for Ctrl-Z to reach the console.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "harness.h"

namespace e2e {
namespace {

class windows_console : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tools_on_windows()) GTEST_SKIP() << "the Windows console: needs the Windows build, run under Wine";
    }
};

class console_session {
public:
    explicit console_session(const scratch_dir& dir) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        int slave = -1;
        if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
        termios t{};
        tcgetattr(slave, &t);
        t.c_cc[VSUSP] = _POSIX_VDISABLE;  // Ctrl-Z goes to the console
        tcsetattr(slave, TCSANOW, &t);
        pid_ = spawn_tool("bigpow", dir, slave, slave, slave);
        close(slave);
    }
    ~console_session() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            finish();
        }
        if (master_ >= 0) close(master_);
    }
    bool started() const { return pid_ > 0; }

    // Reads until the screen ends with want, or gives up after a while.
    bool wait_for(const std::string& want) {
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            std::string s = screen();
            if (s.size() >= want.size() && s.compare(s.size() - want.size(), want.size(), want) == 0) return true;
            if (std::chrono::steady_clock::now() > give_up) return false;
            read_some(500);
        }
    }
    // The console reads: the terminal has left line mode.
    bool wait_for_console_read() {
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < give_up) {
            termios t{};
            if (tcgetattr(master_, &t) == 0 && (t.c_lflag & ICANON) == 0) return true;
            read_some(50);
        }
        return false;
    }
    // True when nothing more appears for a while.
    bool stays_quiet() { return !read_some(700); }
    void type(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    int finish() {
        int status = wait_tool(pid_);
        ended_ = true;
        while (read_some(200)) {
        }
        return status;
    }
    // What the terminal showed, without the cursor switching, and with the
    // console's CR CR LF as CR LF.
    std::string screen() const {
        std::string s;
        for (std::size_t i = 0; i < raw_.size();) {
            if (raw_.compare(i, 6, "\x1b[?25l") == 0 || raw_.compare(i, 6, "\x1b[?25h") == 0) {
                i += 6;
            } else if (raw_.compare(i, 3, "\r\r\n") == 0) {
                s += "\r\n";
                i += 3;
            } else {
                s += raw_[i++];
            }
        }
        return s;
    }

private:
    bool read_some(int ms) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, ms) != 1) return false;
        char buf[512];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        raw_.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string raw_;
};

// Each power is on the screen before its wait, a typed line is taken by one
// wait (and lets exactly one more step run), each Enter one more step, and
// the file comes only after the last wait.
TEST_F(windows_console, each_power_shows_before_its_wait_and_each_line_lets_one_step_run) {
    scratch_dir dir;
    dir.write("long1.dat", "12 3\r\n");
    console_session t(dir);
    ASSERT_TRUE(t.started());

    ASSERT_TRUE(t.wait_for("12")) << t.screen();
    ASSERT_TRUE(t.wait_for_console_read()) << t.screen();
    EXPECT_TRUE(t.stays_quiet()) << "the second step waits: " << t.screen();
    EXPECT_EQ(dir.read("long1.sol"), std::nullopt);

    t.type("typed\r");
    ASSERT_TRUE(t.wait_for("typed\r\n144")) << t.screen();
    EXPECT_TRUE(t.stays_quiet()) << t.screen();

    t.type("\r");
    ASSERT_TRUE(t.wait_for("\r\n1728")) << t.screen();
    EXPECT_TRUE(t.stays_quiet()) << t.screen();
    EXPECT_EQ(dir.read("long1.sol"), std::nullopt) << "the file comes after the last wait";

    t.type("\r");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(t.screen(), "12typed\r\n144\r\n1728\r\n");
    EXPECT_EQ(dir.read("long1.sol"), "1728");
}

// Ctrl-Z then Enter is the console's end of input: no later step waits, and
// the run ends normally.
TEST_F(windows_console, ctrl_z_enter_ends_the_waits) {
    scratch_dir dir;
    dir.write("long1.dat", "2 4\r\n");
    console_session t(dir);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for("2")) << t.screen();
    ASSERT_TRUE(t.wait_for_console_read()) << t.screen();
    t.type("\x1a\r");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(t.screen(), "2^Z\r\n4816") << "the echo of Ctrl-Z, then the three powers with no wait";
    EXPECT_EQ(dir.read("long1.sol"), "16");
}

// A failure report goes to the console: the message, its NUL (shown as
// '?') and the line end; the status is the failure's number.
TEST_F(windows_console, the_report_of_a_missing_input_is_on_the_console) {
    scratch_dir dir;
    console_session t(dir);
    ASSERT_TRUE(t.started());
    EXPECT_EQ(t.finish(), 2);
    std::string s = t.screen();
    ASSERT_EQ(s.size(), 32u) << s;
    EXPECT_TRUE(is_report_message(s.substr(0, 29), 2)) << s;
    EXPECT_EQ(s.substr(29), "?\r\n");
    EXPECT_EQ(dir.read("long1.sol"), std::nullopt);
}

}  // namespace
}  // namespace e2e
