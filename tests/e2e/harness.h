// SPDX-License-Identifier: MIT
// Runs a built tool in a fresh directory and collects what it did.
#pragma once

#include <sys/types.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "scratch.h"
#include "tool_table.h"

namespace e2e {

// A fresh temporary directory, removed with everything in it at the end.
using support::scratch_dir;

// The table's row of a tool (tools/table.txt); a test that names a tool
// the table lacks does not compile.
using tool_table::tool_facts;
consteval const tool_facts& tool_named(std::string_view name) { return *tool_table::find(name); }

// The name of a row of a test that runs once per tool: the tool's.
struct tool_row_name {
    template <class Info>
    std::string operator()(const Info& row) const {
        return row.param.name;
    }
};

struct run_result {
    bool exited = false;  // false: ended by a signal
    int status = -1;      // exit status, or the signal number
    std::string out;      // standard output bytes
    std::string err;      // standard error bytes
};

// True when the tools under test are Windows programs (run under Wine).
bool tools_on_windows();

// The full path of a built tool.
std::string tool_path(const std::string& tool);

// The full path of one of the Windows test programs built beside the tools.
std::string windows_test_program(const std::string& name);

// How the tool's standard handles are set up. no_known_type is Windows's
// alone: a handle whose type GetFileType cannot tell (one that names
// nothing), where a POSIX descriptor always has a type.
enum class input_kind { null_device, bytes, closed, no_known_type };
enum class output_kind { captured, closed, broken_pipe, no_known_type };

struct run_options {
    input_kind input = input_kind::null_device;
    std::string input_bytes;  // with input_kind::bytes, fed through a file
    output_kind output = output_kind::captured;
};

// The tool as the words of a command, without the runner. On Windows the
// windowed tool runs under the probe (tests/win32/tool_probe.cpp), which
// presses OK in its message box and writes what the box showed to the
// standard error; so does a tool that is to have no standard input or
// output, or one of no known type, which the probe then starts without
// that handle or with one that names nothing.
std::vector<std::string> tool_words(const std::string& tool, const run_options& options = {});

// The runner prefix and the tool, as the words of a command.
std::vector<std::string> tool_command(const std::string& tool);

// The runner prefix and the given words.
std::vector<std::string> runner_command(const std::vector<std::string>& words);

run_result run_tool(const std::string& tool, const scratch_dir& dir, const run_options& options = {});

// Runs a command (the runner included) as run_tool runs a tool.
run_result run_command(const std::vector<std::string>& command, const scratch_dir& dir,
                       const run_options& options = {});

// Starts the tool in dir with the given descriptors as its standard input,
// output and error (-1: closed); wait_tool gives its exit status, or 128
// plus the signal that ended it.
pid_t spawn_tool(const std::string& tool, const scratch_dir& dir, int in_fd, int out_fd, int err_fd);
int wait_tool(pid_t pid);

// Fixtures that exist on POSIX systems only (a pty, /dev/full, a pipe that
// raises SIGPIPE, strace): a test that needs one starts with this and is
// skipped, with the reason, on the Windows run. (A closed standard
// descriptor has its Windows form: a process started without the handle.)
namespace posix_fixture {
inline constexpr const char* pty = "a pseudo-terminal";
inline constexpr const char* full_device = "/dev/full, a device that is always full";
inline constexpr const char* sigpipe = "a pipe without a reader, raising SIGPIPE";
inline constexpr const char* strace = "strace, which watches a Linux process's system calls";
}  // namespace posix_fixture
#define SKIP_WITHOUT_POSIX_FIXTURE(fixture)                                                   \
    do {                                                                                      \
        if (::e2e::tools_on_windows()) GTEST_SKIP() << "POSIX-only fixture: " << (fixture); \
    } while (false)

// What arrives on fd: one read of what is there or comes within ms
// milliseconds, added to into; false when nothing came (or fd ended).
bool read_arriving(int fd, std::string& into, int ms);

// Everything that arrives on fd: the first bytes within first_ms
// milliseconds, then more as long as each comes within quiet_ms.
std::string arrived(int fd, int first_ms, int quiet_ms = 200);

// A tool run on a terminal, a pseudo-terminal of 25 lines of 80 columns
// that is its standard output and error, and its standard input too unless
// the input is to come through a pipe. Under Wine the Windows program gets
// a real console on it, whose input is read in cooked lines with echo and
// ends with Ctrl-Z then Enter; the terminal's suspend key is off, so that
// Ctrl-Z reaches that console.
class terminal_session {
public:
    enum class input { terminal, pipe };
    terminal_session(const std::string& tool, const scratch_dir& dir, input from = input::terminal);
    ~terminal_session();
    terminal_session(const terminal_session&) = delete;
    terminal_session& operator=(const terminal_session&) = delete;

    bool started() const { return pid_ > 0; }
    // Reads until the screen ends with want; false when it does not within 30 s.
    bool wait_for(const std::string& want);
    // Until the tool reads the terminal: at once on POSIX; under Wine when
    // the console takes the terminal out of line mode, which it does only at
    // its first read, so that nothing may be typed before.
    bool wait_for_terminal_read();
    // True when nothing more appears for a while.
    bool stays_quiet();
    // Keys typed on the terminal, or bytes into the input pipe.
    void type(const std::string& keys);
    void feed(const std::string& bytes);
    // The end of the input pipe.
    void close_input();
    // Waits for the tool's end and reads what the terminal still holds; the
    // exit status.
    int finish();
    // What the terminal showed: a CR LF that the terminal turned into CR CR
    // LF is shown as CR LF, and Wine's console's cursor switching (ESC[?25l
    // and ESC[?25h around every write) is left out. Wine shows a NUL as '?'.
    std::string screen() const;

private:
    int master_ = -1;
    int input_ = -1;  // the write end of the input pipe
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string raw_;
};

// The 32 bytes a console tool writes on failure number n, with the place's
// eight hexadecimal digits given as "XXXXXXXX".
std::string console_report_shape(int n);

// True when text is exactly the 29 characters of the report of n, place
// digits being any eight upper-case hexadecimal digits.
bool is_report_message(const std::string& text, int n);

// True when text is exactly the console report of n, place digits being any
// eight upper-case hexadecimal digits.
bool is_console_report(const std::string& text, int n);

// The same for the windowed tool's report: on POSIX the 29 characters and
// CR LF on the standard error; on Windows the probe's account of a message
// box captioned "Error" with the 29 characters as its text, one OK button,
// no owner, no icon, shown while the tool still runs.
bool is_window_report(const std::string& text, int n);

// What the probe writes for a box (see tests/win32/tool_probe.cpp).
struct box_seen {
    std::string caption, text, buttons, owner, icon, tool;
};
// The box the probe described in text; nothing when it saw none.
std::optional<box_seen> parse_box(const std::string& text);

// What a table row of a tool's end-to-end cases expects to be there before
// and after a run, and how the run ends.
enum class setup_kind {
    plain,
    no_input,            // the input file is missing
    input_is_directory,  // a directory stands in the input's place
    output_is_directory, // a directory stands in the output's place
    output_is_full,      // the output name leads to a device that is always full
};

// The exit status a row expects. A failure number may differ between the
// platforms: a directory in a file's place is 21 on Linux and 5 on Windows.
struct exit_code {
    int posix = 0;
    int windows = 0;
    exit_code(int both = 0) : posix(both), windows(both) {}
    exit_code(int on_posix, int on_windows) : posix(on_posix), windows(on_windows) {}
    int here() const { return tools_on_windows() ? windows : posix; }
};

struct tool_case {
    const char* name;
    std::string input;                         // the input file's bytes
    std::optional<std::string> output_before;  // an output file already there
    std::optional<std::string> output_after;   // what it must hold; nothing: no such file
    exit_code status = 0;                      // 0, or the failure number
    std::string console;                       // what the tool writes itself on standard output
    setup_kind setup = setup_kind::plain;
    run_options options = {};
};

// A tool's bundled example (examples/<example>/): its input file, and the
// output file and the console text that the run must give.
struct example_files {
    std::string input, output, console;
};
example_files example_of(const tool_facts& tool);

// The POSIX-only fixture a row needs, or nullptr when it runs everywhere.
const char* posix_only_fixture(const tool_case& c);

// Runs one row and checks the output file, exit status and both channels;
// a row that needs a POSIX-only fixture is skipped on Windows.
void check_case(const tool_facts& tool, const tool_case& c);

// The file's bytes with "\r\n" written as line ends: lines("1", "2") is "1\r\n2\r\n".
std::string crlf(std::initializer_list<const char*> lines);

}  // namespace e2e

namespace e2e {
// Test names show a row by its name only.
inline void PrintTo(const tool_case& c, std::ostream* os) { *os << c.name; }

// Names the instances of a table of tool cases by their rows' names.
struct case_name {
    template <class Info>
    std::string operator()(const Info& row) const {
        return row.param.name;
    }
};
}  // namespace e2e
