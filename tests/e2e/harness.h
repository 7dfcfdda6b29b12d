// Runs a built tool in a fresh directory and collects what it did.
#pragma once

#include <sys/types.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

// A fresh temporary directory, removed with everything in it at the end.
class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    // The file's bytes, or nothing when there is no such file.
    std::optional<std::string> read(const std::string& name) const;

private:
    std::string path_;
};

// How the tool's standard handles are set up.
enum class input_kind { null_device, bytes, closed };
enum class output_kind { captured, closed, broken_pipe };

struct run_options {
    input_kind input = input_kind::null_device;
    std::string input_bytes;  // with input_kind::bytes, fed through a file
    output_kind output = output_kind::captured;
};

struct run_result {
    bool exited = false;  // false: ended by a signal
    int status = -1;      // exit status, or the signal number
    std::string out;      // standard output bytes
    std::string err;      // standard error bytes
};

// The full path of a built tool.
std::string tool_path(const std::string& tool);

// The runner prefix and the tool, as the words of a command.
std::vector<std::string> tool_command(const std::string& tool);

run_result run_tool(const std::string& tool, const scratch_dir& dir, const run_options& options = {});

// Starts the tool in dir with the given descriptors as its standard input,
// output and error (-1: closed); wait_tool gives its exit status, or 128
// plus the signal that ended it.
pid_t spawn_tool(const std::string& tool, const scratch_dir& dir, int in_fd, int out_fd, int err_fd);
int wait_tool(pid_t pid);

// The 32 bytes a console tool writes on failure number n, with the place's
// eight hexadecimal digits given as "XXXXXXXX".
std::string console_report_shape(int n);

// True when text is exactly the console report of n, place digits being any
// eight upper-case hexadecimal digits.
bool is_console_report(const std::string& text, int n);

// The same for the windowed tool's report on standard error: the 29
// characters and CR LF.
bool is_window_report(const std::string& text, int n);

// What a table row of a tool's end-to-end cases expects to be there before
// and after a run, and how the run ends.
enum class setup_kind {
    plain,
    no_input,            // the input file is missing
    input_is_directory,  // a directory stands in the input's place
    output_is_directory, // a directory stands in the output's place
    output_is_full,      // the output name leads to a device that is always full
};

struct tool_case {
    const char* name;
    std::string input;                         // the input file's bytes
    std::optional<std::string> output_before;  // an output file already there
    std::optional<std::string> output_after;   // what it must hold; nothing: no such file
    int status = 0;                            // 0, or the failure number
    std::string console;                       // what the tool writes itself on standard output
    setup_kind setup = setup_kind::plain;
    run_options options = {};
};

// Where a tool reads, writes and reports.
struct tool_info {
    const char* tool;
    const char* input_name;
    const char* output_name;
    bool windowed = false;
};

// Runs one row and checks the output file, exit status and both channels.
void check_case(const tool_info& info, const tool_case& c);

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
