// SPDX-License-Identifier: MIT
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "e2e_config.h"
#include "file_bytes.h"
#include "report.h"

namespace e2e {

namespace {

// Runs a tool as a child process with its standard streams on files, a pipe or a pseudo-terminal,
// and judges what it did. For a table row, check_case fills a scratch directory, run_tool chooses
// the command words and handles, and run_command spawns the child, reaps it and returns its status
// with both output channels. On Windows the words may put a probe in front of the tool. A
// terminal_session goes through spawn_tool instead and gathers in raw_ what arrives from the
// terminal; its waiting methods and screen() work from that one buffer.
void write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write moved nothing and is repeated as it was. A short one only advances
        // done: after 3 of 10 bytes the next call starts at offset 3 with 7 to go.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("write failed");
        done += static_cast<std::size_t>(n);
    }
}

std::string read_all_from_start(int fd) {
    std::string bytes;
    char buf[65536];
    // The child wrote through a duplicate of this descriptor, and duplicates share one offset,
    // which now stands behind the output. Without the seek nothing would be read.
    lseek(fd, 0, SEEK_SET);
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    return bytes;
}

// An unnamed temporary file, open for reading and writing.
int anonymous_file(const std::string& bytes) {
    std::string name = support::scratch_template("tool-io");
    int fd = mkstemp(name.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    // The open descriptor keeps the file alive without its name, so the file vanishes with the
    // last descriptor even when a test ends early.
    unlink(name.c_str());
    write_all(fd, bytes);
    // The child inherits the offset too, so it must be back at 0 for the tool to see its input
    // from the first byte.
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// Looks at the leading message only. Each caller must check the total length and whatever follows
// the message.
bool report_body_matches(const std::string& text, int n) {
    return text.size() >= support::report_message_length &&
           support::report_number(std::string_view(text).substr(0, support::report_message_length)) == n;
}

}  // namespace

bool tools_on_windows() { return TOOLS_ON_WINDOWS != 0; }

std::string tool_path(const std::string& tool) {
    return std::string(TOOL_DIR) + "/" + tool + TOOL_SUFFIX;
}

std::string windows_test_program(const std::string& name) {
    return std::string(WINDOWS_TEST_DIR) + "/" + name + ".exe";
}

std::vector<std::string> tool_words(const std::string& tool, const run_options& options) {
    // A tool that the table lacks counts as not windowed.
    const tool_facts* facts = tool_table::find(tool);
    bool windowed = facts != nullptr && facts->windowed;
    bool no_input = options.input == input_kind::closed;
    bool no_output = options.output == output_kind::closed;
    bool unknown_input = options.input == input_kind::no_known_type;
    bool unknown_output = options.output == output_kind::no_known_type;
    if (!tools_on_windows() || !(windowed || no_input || no_output || unknown_input || unknown_output))
        return {tool_path(tool)};
    // The order is handles, mode, tool: a windowed tool with closed input gives the probe's path,
    // "no-input", "box" and the tool's path.
    std::vector<std::string> words = {windows_test_program("tool_probe")};
    if (no_input) words.push_back("no-input");
    if (no_output) words.push_back("no-output");
    if (unknown_input) words.push_back("unknown-input");
    if (unknown_output) words.push_back("unknown-output");
    words.push_back(windowed ? "box" : "run");
    words.push_back(tool_path(tool));
    return words;
}

// Splits TOOL_RUNNER at semicolons and drops empty pieces, so "a;;b" gives "a" and "b", and an
// empty runner leaves just the given words.
std::vector<std::string> runner_command(const std::vector<std::string>& words) {
    std::vector<std::string> command;
    std::string runner = TOOL_RUNNER;
    std::size_t from = 0;
    while (from < runner.size()) {
        std::size_t to = runner.find(';', from);
        if (to == std::string::npos) to = runner.size();
        if (to > from) command.push_back(runner.substr(from, to - from));
        from = to + 1;
    }
    command.insert(command.end(), words.begin(), words.end());
    return command;
}

std::vector<std::string> tool_command(const std::string& tool) { return runner_command(tool_words(tool)); }

namespace {

// Takes the words by value because argv points into them and needs writable characters. The child
// leaves through _exit when a step fails, so that it never returns into the test program; the
// parent then sees status 127.
pid_t spawn_command(std::vector<std::string> words, const scratch_dir& dir, int in_fd, int out_fd, int err_fd) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The tool must get the default signal handling, so that a test can
        // see whether it guards itself against a closed pipe.
        signal(SIGPIPE, SIG_DFL);
        // A signal mask survives exec, so a signal blocked in the test process would otherwise
        // stay blocked in the tool.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        const int sources[3] = {in_fd, out_fd, err_fd};
        for (int fd = 0; fd < 3; ++fd)
            if (sources[fd] >= 0) dup2(sources[fd], fd);
        // The originals can go once their duplicates stand. This also drops the test's other
        // descriptors, such as the write end of a session's input pipe: a tool holding that itself
        // would never see its input end.
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
        // Skipping dup2 is not enough for -1, since fork has already handed down the test's own
        // stream under that number.
        for (int fd = 0; fd < 3; ++fd)
            if (sources[fd] < 0) ::close(fd);
        execvp(argv[0], argv.data());  // a runner may be a bare command name
        _exit(127);
    }
    return pid;
}

}  // namespace

pid_t spawn_tool(const std::string& tool, const scratch_dir& dir, int in_fd, int out_fd, int err_fd) {
    return spawn_command(tool_command(tool), dir, in_fd, out_fd, err_fd);
}

int wait_tool(pid_t pid) {
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // A tool ended by SIGKILL, signal 9, gives 137, the same as one that exits with 137.
    // run_command keeps the two cases apart in run_result.
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

// On POSIX the options pass unchanged and the child closes the descriptors itself. On Windows the
// wish for a missing or unknown handle travels in the probe's words, and run_command gets a milder
// copy of the options, as it reports a test failure for those kinds.
run_result run_tool(const std::string& tool, const scratch_dir& dir, const run_options& options) {
    if (!tools_on_windows()) return run_command(tool_command(tool), dir, options);
    // The probe leaves out the handles the tool is not to have, or gives it
    // ones that name nothing; the probe itself gets them all.
    run_options probe_handles = options;
    if (options.input == input_kind::closed || options.input == input_kind::no_known_type)
        probe_handles.input = input_kind::null_device;
    if (options.output == output_kind::closed || options.output == output_kind::no_known_type)
        probe_handles.output = output_kind::captured;
    return run_command(runner_command(tool_words(tool, options)), dir, probe_handles);
}

run_result run_command(const std::vector<std::string>& command, const scratch_dir& dir, const run_options& options) {
    // ADD_FAILURE marks the test as failed but does not leave the function, so the command still
    // runs and a result is returned.
    if (tools_on_windows() && (options.input == input_kind::closed || options.output != output_kind::captured))
        ADD_FAILURE() << "a closed descriptor or a broken pipe under Wine: a POSIX-only fixture";
    if (options.input == input_kind::no_known_type || options.output == output_kind::no_known_type)
        ADD_FAILURE() << "a standard handle of no known type: the probe's, on Windows only";
    int in_fd = -1;
    if (options.input == input_kind::bytes) in_fd = anonymous_file(options.input_bytes);
    if (options.input == input_kind::null_device) in_fd = ::open("/dev/null", O_RDONLY);
    // Files take any amount of output without a reader, so the parent can wait for the child first
    // and read afterwards. With pipes a talkative tool could block while the parent waits.
    // out_file exists even when the tool does not get it, and r.out is then empty.
    int out_file = anonymous_file("");
    int err_file = anonymous_file("");
    int pipe_fds[2] = {-1, -1};
    if (options.output == output_kind::broken_pipe && pipe(pipe_fds) != 0)
        throw std::runtime_error("pipe failed");
    if (pipe_fds[0] >= 0) {
        // Nobody reads: the pipe is broken before the tool starts, not at
        // some moment while it writes.
        ::close(pipe_fds[0]);
        pipe_fds[0] = -1;
    }
    int out_fd = options.output == output_kind::captured      ? out_file
                 : options.output == output_kind::broken_pipe ? pipe_fds[1]
                                                              : -1;

    pid_t pid = spawn_command(command, dir, in_fd, out_fd, err_file);
    // The child has its own copy of the write end by now.
    if (pipe_fds[1] >= 0) ::close(pipe_fds[1]);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    run_result r;
    r.exited = WIFEXITED(wstatus);
    // Here a signal number stands as it is, without the 128 that wait_tool adds.
    r.status = r.exited ? WEXITSTATUS(wstatus) : WTERMSIG(wstatus);
    r.out = read_all_from_start(out_file);
    r.err = read_all_from_start(err_file);
    if (in_fd >= 0) ::close(in_fd);
    ::close(out_file);
    ::close(err_file);
    return r;
}

// False covers a timeout, an interrupted poll and the end alike. A hang-up also wakes poll, and
// the read after it gives 0 or, on a Linux pty master, an error.
bool read_arriving(int fd, std::string& into, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return false;
    char buf[512];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    into.append(buf, static_cast<std::size_t>(n));
    return true;
}

// With 5000 and 200, the first bytes may take five seconds, but after them 200 ms of silence ends
// the collection.
std::string arrived(int fd, int first_ms, int quiet_ms) {
    std::string got;
    for (int ms = first_ms; read_arriving(fd, got, ms); ms = quiet_ms) {
    }
    return got;
}

terminal_session::terminal_session(const std::string& tool, const scratch_dir& dir, input from) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int slave = -1;
    // On failure pid_ stays -1, which is what started() reports.
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
    termios t{};
    tcgetattr(slave, &t);
    t.c_cc[VSUSP] = _POSIX_VDISABLE;
    tcsetattr(slave, TCSANOW, &t);
    int in = slave;
    int pipe_fds[2] = {-1, -1};
    if (from == input::pipe) {
        if (pipe(pipe_fds) != 0) {
            ::close(slave);
            return;
        }
        in = pipe_fds[0];
        input_ = pipe_fds[1];
    }
    // From here the slave and the pipe's read end belong to the tool. The parent's copies are
    // closed so that the master can report a hang-up once no process holds the slave.
    pid_ = spawn_tool(tool, dir, in, slave, slave);
    ::close(slave);
    if (pipe_fds[0] >= 0) ::close(pipe_fds[0]);
}

terminal_session::~terminal_session() {
    // After finish() the child is reaped and its pid may already name another process, so it must
    // not be signalled again.
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        finish();
    }
    close_input();
    if (master_ >= 0) ::close(master_);
}

bool terminal_session::wait_for(const std::string& want) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        // The whole of raw_ is filtered anew each time, because a cursor sequence may arrive split
        // over two reads. Looking before reading also finds text that an earlier call collected.
        std::string s = screen();
        if (s.size() >= want.size() && s.compare(s.size() - want.size(), want.size(), want) == 0) return true;
        if (std::chrono::steady_clock::now() > give_up) return false;
        read_arriving(master_, raw_, 500);
    }
}

bool terminal_session::wait_for_terminal_read() {
    if (!tools_on_windows()) return true;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up) {
        termios t{};
        // The master reports the settings it shares with the slave; ICANON is the line mode.
        if (tcgetattr(master_, &t) == 0 && (t.c_lflag & ICANON) == 0) return true;
        // Serves as the pause between two looks, and keeps what arrives meanwhile for screen().
        read_arriving(master_, raw_, 50);
    }
    return false;
}

// Output that breaks the silence is not lost: it lands in raw_ and shows in screen().
bool terminal_session::stays_quiet() { return !read_arriving(master_, raw_, 700); }

void terminal_session::type(const std::string& keys) {
    // A failed assertion leaves only this method, so the calling test goes on, marked as failed.
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

void terminal_session::feed(const std::string& bytes) {
    ASSERT_GE(input_, 0) << "the input is the terminal";
    ASSERT_EQ(::write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void terminal_session::close_input() {
    if (input_ >= 0) ::close(input_);
    // The reset lets the destructor call this again without closing a number that has since been
    // given to another file.
    input_ = -1;
}

int terminal_session::finish() {
    // Waits without a time limit, so the tool must be about to end by itself, for example after
    // its input was closed.
    int status = wait_tool(pid_);
    ended_ = true;
    while (read_arriving(master_, raw_, 200)) {
    }
    return status;
}

std::string terminal_session::screen() const {
    std::string s;
    for (std::size_t i = 0; i < raw_.size();) {
        // compare stops at the end of raw_, so a sequence that has only partly arrived does not
        // match and its bytes are shown for now.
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

std::string console_report_shape(int n) {
    // The NUL is added as a counted string, because a literal beginning with it would count as
    // empty.
    return support::report_head(n) + "XXXXXXXX" + std::string(1, '\0') + "\r\n";
}

bool is_console_report(const std::string& text, int n) {
    // 29 characters of message, then NUL, CR and LF at 29 to 31, make 32. The explicit length 3
    // keeps the NUL from ending the literal.
    return text.size() == 32 && report_body_matches(text, n) && text.compare(29, 3, std::string("\0\r\n", 3)) == 0;
}

bool is_report_message(const std::string& text, int n) { return text.size() == 29 && report_body_matches(text, n); }

// Expects one "key=value" line per field, in the order of the table below. Text that departs from
// this still gives a box, with the whole text in its caption, so that a failed comparison shows
// what came.
std::optional<box_seen> parse_box(const std::string& text) {
    if (text.empty()) return std::nullopt;
    box_seen box;
    struct field {
        const char* key;
        std::string* value;
    };
    const field fields[] = {{"caption", &box.caption}, {"text", &box.text}, {"buttons", &box.buttons},
                            {"owner", &box.owner},     {"icon", &box.icon}, {"tool", &box.tool}};
    std::size_t at = 0;
    for (const field& f : fields) {
        std::string key = std::string(f.key) + "=";
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos || text.compare(at, key.size(), key) != 0) {
            box.caption = "(not a box account: " + text + ")";
            return box;
        }
        *f.value = text.substr(at + key.size(), end - at - key.size());
        at = end + 1;
    }
    // Surplus text spoils the last field on purpose, so that a comparison with "running" fails.
    if (at != text.size()) box.tool += " (and more: " + text.substr(at) + ")";
    return box;
}

bool is_window_report(const std::string& text, int n) {
    if (!tools_on_windows())
        return text.size() == 31 && report_body_matches(text, n) && text.compare(29, 2, "\r\n") == 0;
    std::optional<box_seen> box = parse_box(text);
    return box && box->caption == "Error" && is_report_message(box->text, n) &&
           box->buttons == "OK" && box->owner == "none" && box->icon == "none" && box->tool == "running";
}

std::string crlf(std::initializer_list<const char*> lines) {
    std::string bytes;
    for (const char* line : lines) bytes += std::string(line) + "\r\n";
    return bytes;
}

example_files example_of(const tool_facts& tool) {
    const std::string folder = std::string(EXAMPLES_DIR) + "/" + tool.example;
    // A file that yields no bytes counts as empty text here, not as an error.
    auto bytes_of = [](const std::string& path) { return support::file_bytes(path).value_or(""); };
    return {bytes_of(folder + "/" + tool.input), bytes_of(folder + "/expected/" + tool.output),
            tool.console ? bytes_of(folder + "/expected/console") : ""};
}

// Closed handles are not listed, as the probe can start a Windows tool without them.
const char* posix_only_fixture(const tool_case& c) {
    if (c.setup == setup_kind::output_is_full) return posix_fixture::full_device;
    if (c.options.output == output_kind::broken_pipe) return posix_fixture::sigpipe;
    return nullptr;
}

void check_case(const tool_facts& tool, const tool_case& c) {
    // The skip returns from this function, so it stands before anything is created or run.
    if (const char* fixture = posix_only_fixture(c)) SKIP_WITHOUT_POSIX_FIXTURE(fixture);
    SCOPED_TRACE(c.name);
    const int status = c.status.here();
    scratch_dir dir;
    switch (c.setup) {
        case setup_kind::no_input:
            break;
        case setup_kind::input_is_directory:
            ASSERT_EQ(mkdir(dir.file(tool.input).c_str(), 0755), 0);
            break;
        default:
            // The setups that spoil only the output come here too, since they need a proper input
            // file.
            dir.write(tool.input, c.input);
            break;
    }
    if (c.setup == setup_kind::output_is_directory) {
        ASSERT_EQ(mkdir(dir.file(tool.output).c_str(), 0755), 0);
    }
    if (c.setup == setup_kind::output_is_full) {
        // The tool opens its usual output name and the link leads it to the device.
        ASSERT_EQ(symlink("/dev/full", dir.file(tool.output).c_str()), 0);
    }
    if (c.output_before) dir.write(tool.output, *c.output_before);

    run_result r = run_tool(tool.name, dir, c.options);

    ASSERT_TRUE(r.exited) << "ended by signal " << r.status;
    EXPECT_EQ(r.status, status);
    // Reading /dev/full gives NUL bytes without end, so the output is not read back in that setup.
    if (c.setup != setup_kind::output_is_full) {
        EXPECT_EQ(dir.read(tool.output), c.output_after);
    }
    if (c.setup == setup_kind::plain) {
        EXPECT_EQ(dir.read(tool.input), c.input) << "the input stays";
    }

    std::string& report_channel = tool.windowed ? r.err : r.out;
    std::string& other_channel = tool.windowed ? r.out : r.err;
    EXPECT_EQ(other_channel, "") << "nothing on the other channel";
    if (status == 0) {
        EXPECT_EQ(report_channel, c.console);
    } else {
        // Checked first because substr throws when its start lies beyond the end.
        ASSERT_GE(report_channel.size(), c.console.size());
        EXPECT_EQ(report_channel.substr(0, c.console.size()), c.console);
        // The tool's own console text comes first and the report follows it. The number in the
        // report must equal the exit status, so status serves for both checks.
        std::string report = report_channel.substr(c.console.size());
        EXPECT_TRUE(tool.windowed ? is_window_report(report, status) : is_console_report(report, status))
            << "report: " << ::testing::PrintToString(report) << " expected the shape "
            << ::testing::PrintToString(console_report_shape(status));
    }
}

}  // namespace e2e
