// SPDX-License-Identifier: MIT
// Every system call of a representative run of each tool, made to fail in
// each way that call can fail. A failure ends the run with its number as
// exit status and the exact report; where a fault is no failure (an
// interrupted call is made again, a short transfer is continued, a broken
// pipe on reading is the end of the data) the run ends normally with the
// right output. Never a signal or a hang; the input file never changes; an
// output file from an earlier run stays as it was until the tool creates
// its own, and afterwards holds exactly what was written out before the
// failure.
//
// What each fault must give is worked out from the record of the calls of a
// clean run and from the tool's behaviour on plain input, never from the
// faulty run itself.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exact.h"
#include "file_bytes.h"
#include "report.h"
#include "run_error.h"
#include "scratch.h"
#include "tool_table.h"

namespace {

namespace fs = std::filesystem;

using support::file_bytes;

void put_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Where a run has a terminal: a character device, on which every write
// statement is written out at once, each element of a number a write of its
// own.
enum class terminal_at {
    none,
    console,  // the standard output
    output,   // the output file's name is a link to it
};

// A representative run of one tool; its name, files and kind come from the
// table of tools (see run_of).
struct tool_run {
    const char* tool;
    const char* input_name;
    const char* output_name;
    bool windowed;
    std::string input;          // the input file's bytes
    std::string console_input;  // the standard input's bytes (a file)
    // A tool that waits on the standard input: the trace shown up to and
    // including the given step. Without it, a failing read of the standard
    // input must show a beginning of the clean run's trace.
    std::function<std::string(long)> trace_to_step;
    terminal_at terminal = terminal_at::none;
};

// The run of the named tool of the table on the given input.
tool_run run_of(const char* name, std::string input, std::string console_input = "",
                std::function<std::string(long)> trace_to_step = {}) {
    const tool_table::tool_facts* facts = tool_table::find(name);
    if (facts == nullptr) throw std::runtime_error(std::string(name) + " has no row in tools/table.txt");
    return {facts->name, facts->input, facts->output, facts->windowed, std::move(input), std::move(console_input),
            std::move(trace_to_step)};
}

const std::string older_output = "an older output\r\n";

// The output as it stands before the tool writes any: an older file, or on
// a terminal nothing.
std::string output_before(const tool_run& t) { return t.terminal == terminal_at::output ? "" : older_output; }

struct run_end {
    bool exited = false;  // false: a signal ended it (SIGALRM: it hung)
    int status = -1;
    std::string out, err;
    std::optional<std::string> output;  // nothing: no output file
    std::optional<std::string> input;   // the input file afterwards
};

std::string describe(const run_end& r) {
    std::ostringstream s;
    s << (r.exited ? "exit " : "signal ") << r.status << ", " << r.out.size() << " bytes out, " << r.err.size()
      << " bytes err, output " << (r.output ? std::to_string(r.output->size()) + " bytes" : "missing");
    return s.str();
}

// Everything the terminal's master side gives until the child has ended
// and no more comes; the slave side stays open here until then, so that
// the terminal lives on between the tool's opens and closes of it.
std::string drain_terminal(int master, pid_t pid, int* status) {
    std::string got;
    bool ended = false;
    for (;;) {
        pollfd p = {master, POLLIN, 0};
        int ready = poll(&p, 1, ended ? 0 : 2);
        if (ready > 0 && (p.revents & POLLIN) != 0) {
            char buffer[4096];
            ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                got.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
        }
        if (ended) return got;
        pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid) ended = true;
    }
}

// Runs program in a fresh directory holding the input (when given) and an
// older output file (or a link to a terminal in its place), with the
// console input as its standard input and the given settings in its
// environment.
run_end run(const std::string& program, const tool_run& t, const std::optional<std::string>& input,
            const std::vector<std::pair<std::string, std::string>>& settings) {
    support::scratch_dir dir("fault-walk");
    std::string work = dir.path() + "/work";
    fs::create_directory(work);
    if (input) put_file(work + "/" + t.input_name, *input);
    int master = -1, slave = -1;
    if (t.terminal != terminal_at::none) {
        // A raw terminal: the bytes arrive as written, no line end turned
        // into another.
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) throw std::runtime_error("no pseudo-terminal");
        fcntl(master, F_SETFD, FD_CLOEXEC);
        fcntl(slave, F_SETFD, FD_CLOEXEC);
    }
    if (t.terminal == terminal_at::output) fs::create_symlink(ttyname(slave), work + "/" + t.output_name);
    else put_file(work + "/" + t.output_name, older_output);
    put_file(dir.path() + "/console.in", t.console_input);
    int in = open((dir.path() + "/console.in").c_str(), O_RDONLY | O_CLOEXEC);
    int out = t.terminal == terminal_at::console
                  ? slave
                  : open((dir.path() + "/out").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    int err = open((dir.path() + "/err").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (in < 0 || out < 0 || err < 0) throw std::runtime_error("cannot set up the standard files");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (chdir(work.c_str()) != 0) _exit(126);
        unsetenv("TOOL_FAULT_AT");
        unsetenv("TOOL_FAULT_KIND");
        unsetenv("TOOL_FAULT_THEN");
        unsetenv("TOOL_FAULT_LOG");
        for (const auto& [name, value] : settings) setenv(name.c_str(), value.c_str(), 1);
        // A run that hangs is ended by SIGALRM and shows as a signal.
        alarm(20);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in);
    if (out != slave) close(out);
    close(err);
    run_end r;
    int status = 0;
    std::string shown;
    if (master >= 0) {
        shown = drain_terminal(master, pid, &status);
        close(slave);
        close(master);
    } else {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    r.exited = WIFEXITED(status);
    r.status = r.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    r.out = t.terminal == terminal_at::console ? shown : file_bytes(dir.path() + "/out").value_or("");
    r.err = file_bytes(dir.path() + "/err").value_or("");
    r.output = t.terminal == terminal_at::output ? std::optional<std::string>(shown)
                                                   : file_bytes(work + "/" + t.output_name);
    r.input = file_bytes(work + "/" + t.input_name);
    return r;
}

std::string fault_tool(const tool_run& t) { return std::string(FAULT_TOOL_DIR) + "/fault_" + t.tool; }
std::string real_tool(const tool_run& t) { return std::string(REAL_TOOL_DIR) + "/" + t.tool; }

// One line of the injector's record.
struct call {
    long number;
    std::string name;  // open_read, open_write, read, write, close, fstat, fcntl_getfd, fcntl_getfl
    int fd;            // -1 for an open
    long asked;        // bytes asked for by a read or write
    long result;       // what the call gave: bytes moved, a descriptor, 0 or -1
};

std::vector<call> parse_record(const std::string& text) {
    std::vector<call> calls;
    std::istringstream in(text);
    call c;
    while (in >> c.number >> c.name >> c.fd >> c.asked >> c.result) calls.push_back(c);
    return calls;
}

enum class fault { nospace, io, interrupted, broken_pipe, short_transfer, zero };

const char* kind_name(fault k) {
    switch (k) {
        case fault::nospace: return "nospace";
        case fault::io: return "io";
        case fault::interrupted: return "interrupted";
        case fault::broken_pipe: return "broken_pipe";
        case fault::short_transfer: return "short";
        case fault::zero: return "zero";
    }
    return "?";
}

int error_number(fault k) {
    switch (k) {
        case fault::nospace: return ENOSPC;
        case fault::io: return EIO;
        case fault::broken_pipe: return EPIPE;
        // A write that moves nothing makes no progress: an I/O error.
        case fault::zero: return EIO;
        default: return 0;
    }
}

// The ways each call can fail on a real system.
std::vector<fault> kinds_for(const call& c) {
    if (c.name == "open_read") return {fault::io, fault::interrupted};
    if (c.name == "open_write") return {fault::nospace, fault::io, fault::interrupted};
    if (c.name == "read") return {fault::io, fault::interrupted, fault::short_transfer, fault::broken_pipe};
    if (c.name == "write")
        return {fault::nospace,        fault::io,          fault::interrupted,
                fault::short_transfer, fault::broken_pipe, fault::zero};
    if (c.name == "close") return {fault::io, fault::interrupted};
    return {fault::io};  // fstat, fcntl
}

// The place codes of every check a report can come from: the lines of the
// tool's main and of the core that call io_check, run_error or end_tool.
std::set<std::uint32_t> report_places(const std::string& tool) {
    std::vector<std::string> files = {std::string(SOURCE_DIR) + "/tools/" + tool + "/main.cpp"};
    for (const auto& entry : fs::directory_iterator(std::string(SOURCE_DIR) + "/core"))
        files.push_back(entry.path().string());
    std::set<std::uint32_t> places;
    for (const auto& file : files) {
        std::ifstream in(file);
        std::string line;
        for (std::uint32_t number = 1; std::getline(in, line); ++number) {
            if (line.find("io_check(") != std::string::npos || line.find("run_error(") != std::string::npos ||
                line.find("end_tool(") != std::string::npos)
                places.insert(place_code(file.c_str(), number));
        }
    }
    return places;
}

// The report of failure n with the place given by its eight digits.
std::string report(int n, const std::string& place, bool windowed) {
    std::string text = support::report_head(n) + place;
    return windowed ? text + "\r\n" : text + std::string(1, '\0') + "\r\n";
}

// Checks that channel is before followed by the report of n from one of the
// places.
void expect_report(const std::string& channel, const std::string& before, int n, bool windowed,
                   const std::set<std::uint32_t>& places) {
    std::size_t length = windowed ? 31 : 32;
    ASSERT_EQ(channel.size(), before.size() + length) << "expected " << before.size() << " bytes and a report";
    EXPECT_EQ(channel.substr(0, before.size()), before);
    std::string place = channel.substr(before.size() + 21, 8);
    EXPECT_EQ(channel.substr(before.size()), report(n, place, windowed));
    std::uint32_t code = static_cast<std::uint32_t>(std::strtoul(place.c_str(), nullptr, 16));
    EXPECT_TRUE(places.count(code) == 1) << "the place " << place << " names no check";
}

void expect_same_run(const run_end& got, const run_end& want) {
    EXPECT_TRUE(got.exited);
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(got.err, want.err);
    EXPECT_EQ(got.output, want.output);
}

// The descriptors a run opened and left open, from its record.
std::set<int> left_open(const std::vector<call>& calls) {
    std::set<int> open;
    for (const call& c : calls) {
        if ((c.name == "open_read" || c.name == "open_write") && c.result >= 0) open.insert(static_cast<int>(c.result));
        if (c.name == "close") open.erase(c.fd);  // a close that fails gives the descriptor up as well
    }
    return open;
}

long sum_of(const std::vector<call>& calls, long before, const std::function<bool(const call&)>& which) {
    long total = 0;
    for (const call& c : calls)
        if (c.number < before && which(c) && c.result > 0) total += c.result;
    return total;
}

// Walks every call of the tool's representative run and every way it can
// fail; counts the faulty runs in runs. The run ends with clean_status; when
// that is a failure, its report is the last thing on the report channel, and
// a fault in writing it loses that part of it and nothing else.
void walk(const tool_run& t, int& runs, int clean_status = 0) {
    support::scratch_dir record_dir("fault-walk");
    std::string record = record_dir.path() + "/calls";
    run_end clean = run(fault_tool(t), t, t.input, {{"TOOL_FAULT_LOG", record}});
    // The fault tool without a fault is the tool itself.
    run_end reference = run(real_tool(t), t, t.input, {});
    EXPECT_EQ(clean.status, clean_status) << describe(clean);
    expect_same_run(clean, reference);
    std::vector<call> calls = parse_record(file_bytes(record).value_or(""));
    EXPECT_GE(calls.size(), 10u);
    if (clean.status != clean_status || calls.size() < 10) return;

    // Where the closing report starts on its channel.
    const int report_fd = t.windowed ? 2 : 1;
    const std::string& channel = t.windowed ? clean.err : clean.out;
    std::size_t report_start = channel.size();
    if (clean_status != 0) {
        ASSERT_GE(channel.size(), t.windowed ? 31u : 32u);
        report_start -= t.windowed ? 31 : 32;
    }
    const std::string console_text = t.windowed ? clean.out : clean.out.substr(0, report_start);

    // Who is who in the record: the input is the first file opened, the
    // output the one created.
    int input_fd = -1, output_fd = -1;
    long created_at = 0;
    for (const call& c : calls) {
        if (c.name == "open_read" && input_fd < 0) input_fd = static_cast<int>(c.result);
        if (c.name == "open_write") {
            created_at = c.number;
            output_fd = static_cast<int>(c.result);
        }
    }
    auto on_output = [&](const call& c) { return created_at != 0 && c.number > created_at && c.fd == output_fd; };
    auto on_input = [&](const call& c) { return c.fd == input_fd && !on_output(c); };
    // The tool's files that are open at a call: from the check of the new
    // handle's kind (which follows its open) to its close. A failure leaves
    // these open (the failure path closes none of the tool's files), and no
    // other.
    auto open_at = [&](long number) {
        std::set<int> open;
        long checked = 0;
        int fd = -1;
        for (const call& c : calls) {
            if (c.number >= number) break;
            if (c.name == "open_read" || c.name == "open_write") fd = static_cast<int>(c.result);
            if (c.name == "fstat" && c.fd == fd) {
                open.insert(fd);
                checked = c.number;
            }
            if (c.name == "close" && checked != 0) open.erase(c.fd);
        }
        return open;
    };
    std::set<std::uint32_t> places = report_places(t.tool);

    for (const call& c : calls) {
        for (fault k : kinds_for(c)) {
            SCOPED_TRACE(std::string(t.tool) + ": call " + std::to_string(c.number) + " " + c.name + " on " +
                         std::to_string(c.fd) + " fails: " + kind_name(k));
            std::string faulty_record = record_dir.path() + "/faulty";
            run_end got = run(fault_tool(t), t, t.input,
                              {{"TOOL_FAULT_AT", std::to_string(c.number)},
                               {"TOOL_FAULT_KIND", kind_name(k)},
                               {"TOOL_FAULT_LOG", faulty_record}});
            ++runs;
            ASSERT_TRUE(got.exited) << "ended by signal " << got.status;
            EXPECT_EQ(got.input, t.input);
            std::set<int> still_open = left_open(parse_record(file_bytes(faulty_record).value_or("")));
            bool lost = k != fault::interrupted && k != fault::short_transfer;

            long reported =
                sum_of(calls, c.number, [&](const call& x) { return x.name == "write" && x.fd == report_fd; });
            bool report_write = c.name == "write" && c.fd == report_fd &&
                                static_cast<std::size_t>(reported) >= report_start;
            if (report_write && lost) {
                // A write of the closing report: its part is lost, the tool
                // ends as before.
                run_end want = clean;
                (t.windowed ? want.err : want.out)
                    .erase(static_cast<std::size_t>(reported), static_cast<std::size_t>(c.asked));
                expect_same_run(got, want);
                continue;
            }

            // What was written out before the call.
            std::string output_then = output_before(t);
            if (created_at != 0 && c.number > created_at)
                output_then = clean.output->substr(0, static_cast<std::size_t>(sum_of(calls, c.number, on_output)));
            std::string console_then =
                clean.out.substr(0, static_cast<std::size_t>(sum_of(calls, c.number, [](const call& x) {
                                     return x.name == "write" && x.fd == 1;
                                 })));

            if (k == fault::interrupted || k == fault::short_transfer ||
                (k == fault::broken_pipe && c.name == "read" && c.fd == 0) ||
                (c.name == "fcntl_getfd")) {
                // Made again, continued, or no failure at all: a normal run.
                // (A descriptor the system cannot tell about is still there
                // at the start; an input that ends early only ends the waits.)
                // It leaves open what the clean run leaves open: nothing,
                // or on a failure the files it had open then.
                expect_same_run(got, clean);
                EXPECT_EQ(still_open, left_open(calls));
                continue;
            }
            if (k == fault::broken_pipe && c.name == "read") {
                // The data ends there: the run is the tool's run on what
                // had been read.
                std::string read_so_far =
                    t.input.substr(0, static_cast<std::size_t>(sum_of(calls, c.number, [&](const call& x) {
                                       return x.name == "read" && on_input(x);
                                   })));
                expect_same_run(got, run(real_tool(t), t, read_so_far, {}));
                continue;
            }

            // A failure: its number, the report, and the files as they were
            // when it happened.
            int n = error_number(k);
            if (c.fd == 0 && (c.name == "fstat" || c.name == "fcntl_getfl")) n = 104;
            if (c.fd == 1 && (c.name == "fstat" || c.name == "fcntl_getfl")) n = 105;
            EXPECT_EQ(got.status, n & 0xFF);
            EXPECT_EQ(got.output, output_then);
            std::set<int> expected_open = open_at(c.number);
            if (c.name == "close") expected_open.erase(c.fd);  // a failed close gives the descriptor up too
            EXPECT_EQ(still_open, expected_open);

            // The console text the tool had produced by then is written out
            // before the report, unless the failure is in writing it out.
            std::string shown;
            if (c.fd == 1) {
                shown = console_then;
            } else if (c.fd == 0 && !t.trace_to_step) {
                shown = got.out.substr(0, got.out.size() < 32 ? 0 : got.out.size() - 32);
                EXPECT_EQ(console_text.substr(0, shown.size()), shown) << "not a beginning of the trace";
            } else if (c.fd == 0) {
                std::string waited = t.console_input.substr(
                    0, static_cast<std::size_t>(
                           sum_of(calls, c.number, [](const call& x) { return x.name == "read" && x.fd == 0; })));
                shown = t.trace_to_step(1 + static_cast<long>(std::count(waited.begin(), waited.end(), '\n')));
            } else if (created_at != 0 && c.number >= created_at) {
                shown = console_text;
            }
            if (t.windowed) {
                EXPECT_EQ(got.out, "");
                expect_report(got.err, "", n, true, places);
            } else {
                EXPECT_EQ(got.err, "");
                expect_report(got.out, shown, n, false, places);
            }
        }
    }
}

// Walks the calls of a run without the input file, which fails with 2: the
// report's writes can fail too, and a failing one loses its part of the
// report and nothing else. Counts the faulty runs in runs.
void walk_missing_input(const tool_run& t, int& runs) {
    support::scratch_dir record_dir("fault-walk");
    std::string record = record_dir.path() + "/calls";
    run_end clean = run(fault_tool(t), t, std::nullopt, {{"TOOL_FAULT_LOG", record}});
    EXPECT_TRUE(clean.exited);
    EXPECT_EQ(clean.status, 2);
    EXPECT_EQ(clean.output, older_output);
    std::vector<call> calls = parse_record(file_bytes(record).value_or(""));
    const std::string& channel = t.windowed ? clean.err : clean.out;
    ASSERT_EQ(channel.size(), t.windowed ? 31u : 32u);
    std::string place = channel.substr(21, 8);

    long reported = 0;  // report bytes written before the call
    for (const call& c : calls) {
        for (fault k : kinds_for(c)) {
            SCOPED_TRACE(std::string(t.tool) + " without input: call " + std::to_string(c.number) + " " + c.name +
                         " fails: " + kind_name(k));
            run_end got = run(fault_tool(t), t, std::nullopt,
                              {{"TOOL_FAULT_AT", std::to_string(c.number)}, {"TOOL_FAULT_KIND", kind_name(k)}});
            ++runs;
            ASSERT_TRUE(got.exited) << "ended by signal " << got.status;
            EXPECT_EQ(got.output, older_output);
            run_end want = clean;
            bool lost = k != fault::interrupted && k != fault::short_transfer;
            if (c.name == "open_read" && lost) {
                want.status = error_number(k);
                (t.windowed ? want.err : want.out) = report(want.status, place, t.windowed);
            } else if (c.name == "write" && lost) {
                // This part of the report is lost; the tool ends as before.
                (t.windowed ? want.err : want.out).erase(static_cast<std::size_t>(reported),
                                                         static_cast<std::size_t>(c.asked));
            }
            expect_same_run(got, want);
        }
        if (c.name == "write" && c.result > 0) reported += c.result;
    }
}

// Deterministic digits.
std::string digits(std::size_t n, unsigned seed) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        s += static_cast<char>('0' + (seed >> 16) % 10);
    }
    return s;
}

// The decimal text of base to the power e.
std::string power_text(unsigned long base, unsigned long e) {
    return support::padded(support::power(base, e));
}

void walk_both(const tool_run& t) {
    int runs = 0, runs_without_input = 0;
    walk(t, runs);
    walk_missing_input(t, runs_without_input);
    std::printf("%s: %d fault points in the representative run, %d in the run without input\n", t.tool, runs,
                runs_without_input);
    ::testing::Test::RecordProperty("fault_points", runs + runs_without_input);
}

// Every tool of the table is walked on its bundled example, and without its
// input file.
class every_tool : public ::testing::TestWithParam<tool_table::tool_facts> {};

TEST_P(every_tool, is_walked_on_its_example_and_without_input) {
    const tool_table::tool_facts& tool = GetParam();
    std::string example = std::string(SOURCE_DIR) + "/examples/" + tool.example + "/" + tool.input;
    std::optional<std::string> input = file_bytes(example);
    ASSERT_TRUE(input) << "no example " << example;
    walk_both(run_of(tool.name, *input));
}

INSTANTIATE_TEST_SUITE_P(fault_walk, every_tool, ::testing::ValuesIn(tool_table::all_tools),
                         [](const ::testing::TestParamInfo<tool_table::tool_facts>& i) {
                             return std::string(i.param.name);
                         });

// The walks that follow are longer: the inputs are a few read blocks (4096
// bytes) long, with tokens and digit runs across the block edges, so that a
// read fails inside a token.
void walk_long(const tool_run& t) {
    int runs = 0;
    walk(t, runs);
    std::printf("%s: %d fault points in the long run\n", t.tool, runs);
    ::testing::Test::RecordProperty("fault_points", runs);
}

TEST(fault_walk, bigprod) {
    std::string first;
    for (int group = 0; group < 70; ++group) first += digits(10, static_cast<unsigned>(group)) + " ";
    std::string second;
    for (int line = 0; line < 20; ++line) second += digits(45, static_cast<unsigned>(100 + line)) + std::string(60, ' ') + "\r\n";
    walk_long(run_of("bigprod", first + "\r\n" + std::string(6000, ' ') + second));
}

// The rest of the line that holds the number, passed over: it reaches into
// the third read block, so that passing over it reads once more.
const std::string rest_of_line = " rest" + std::string(4200, '.');

TEST(fault_walk, permcount) {
    // The count, $64 (100), stands across the first block edge right after
    // its prefix, which alone is no integer; the table is two blocks and a
    // piece long.
    walk_long(run_of("permcount", std::string(4095, ' ') + "$64" + rest_of_line + "\r\nnot read\r\n"));
}

TEST(fault_walk, permcount_out_of_room) {
    // 600 factorials do not fit: the table ends after 453! and the run with
    // 201, the table closed before the report. A failing close of the table
    // is reported as such, not as the lack of room.
    int runs = 0;
    walk(run_of("permcount", "600\r\n"), runs, 201);
    std::printf("permcount out of room: %d fault points\n", runs);
    ::testing::Test::RecordProperty("fault_points", runs);
}

TEST(fault_walk, bigscale) {
    std::string number;
    for (char d : digits(1000, 7)) number += std::string(1, d) + "   ";
    // The negative multiplier stands across the first block edge right
    // after its sign, which alone is no integer.
    walk_long(run_of("bigscale",
                     number + "\r\n" + std::string(93, ' ') + "-98765" + rest_of_line + "\r\nnot read\r\n"));
}

TEST(fault_walk, bigsum) {
    // Line 1's CR is the last byte of the first block, its LF the first of
    // the second.
    std::string line1 = digits(100, 3) + std::string(3995, ' ');
    walk_long(run_of("bigsum", line1 + "\r\n" + digits(99, 4) + "\r\nnot read\r\n"));
}

TEST(fault_walk, bigpow) {
    // The exponent, 0x96 (150), stands across the first block edge right
    // after its prefix, which alone is no integer; 150 powers of 9 are
    // a trace of almost three blocks; ten lines of 1500 bytes on the
    // standard input end the waits at step 11, after five reads.
    std::string waits;
    for (int line = 0; line < 10; ++line) waits += std::string(1499, 'y') + "\n";
    auto trace = [](long step) {
        std::string text;
        for (long k = 1; k <= step && k <= 150; ++k) text += power_text(9, static_cast<unsigned long>(k));
        return text;
    };
    walk_long(
        run_of("bigpow", std::string(4092, ' ') + "9 0x96" + rest_of_line + "\r\nnot read\r\n", waits, trace));
}

// A read error while passing over line 1's end: the second line is never
// read, so its 101 digits, one more than an addend holds, do not end the run
// with 201 instead. The blanks before the LF reach into the second block,
// the second line into the third.
TEST(fault_walk, bigsum_line_end_across_blocks) {
    std::string line2;
    for (int k = 0; k < 101; ++k) line2 += "2" + std::string(40, ' ');
    int runs = 0;
    walk(run_of("bigsum", std::string(50, '1') + "\r" + std::string(5000, ' ') + "\n" + line2 + "\r\n"), runs, 201);
    std::printf("bigsum, line end across blocks: %d fault points\n", runs);
    ::testing::Test::RecordProperty("fault_points", runs);
}

// Every call of a run whose standard output or output file is a terminal,
// made to fail in each way it can. There each write statement is written
// out at once, a number's sign and each of its elements in a write of its
// own: after a write that fails nothing of the statements that follow may
// show, only the report.
struct terminal_row {
    const char* name;
    tool_run run;
};

std::function<std::string(long)> signed_powers(long base, unsigned long exponent) {
    return [base, exponent](long step) {
        std::string text;
        for (unsigned long k = 1; k <= static_cast<unsigned long>(step) && k <= exponent; ++k)
            text += support::signed_padded(support::power(base, k));
        return text;
    };
}

tool_run on_terminal(tool_run t, terminal_at where) {
    t.terminal = where;
    return t;
}

class terminal_walk : public ::testing::TestWithParam<terminal_row> {};

TEST_P(terminal_walk, every_call_fails_in_each_way) {
    const tool_run& t = GetParam().run;
    int points = 0;
    walk(t, points);
    std::printf("%s: %d fault points\n", GetParam().name, points);
    ::testing::Test::RecordProperty("fault_points", points);
}

INSTANTIATE_TEST_SUITE_P(
    fault_walk, terminal_walk,
    ::testing::Values(
        terminal_row{"bigpow_trace",
                     on_terminal(run_of("bigpow", "-99 3\r\n", "\n\n\n", signed_powers(-99, 3)), terminal_at::console)},
        terminal_row{"bigpow_last_power",
                     on_terminal(run_of("bigpow", "-7 5\r\n", "\n\n\n\n\n", signed_powers(-7, 5)), terminal_at::output)},
        terminal_row{"permcount", on_terminal(run_of("permcount", "12\r\n"), terminal_at::output)},
        terminal_row{"bigscale_negative", on_terminal(run_of("bigscale", "99999999\r\n-15\r\n"), terminal_at::output)},
        terminal_row{"bigsum", on_terminal(run_of("bigsum", "98765432109876543210\r\n12345\r\n"), terminal_at::output)},
        terminal_row{"bigprod", on_terminal(run_of("bigprod", "123456789\r\n987654321\r\n"), terminal_at::output)}),
    [](const ::testing::TestParamInfo<terminal_row>& i) { return std::string(i.param.name); });

// A second failure on the way out, after the first has been recorded: the
// run ends with the first one's number and report, whatever the failures
// that come after it, and the files hold what was written out before it.
TEST(fault_walk, a_second_failure_after_the_first_changes_nothing) {
    struct row {
        const char* what;
        tool_run run;
        // The call that fails first, picked from the record of a clean run.
        std::function<bool(const call&, int output_fd)> first;
        fault first_kind;
        const char* then;  // the next call of this name fails as well
        const char* then_kind;
    };
    auto close_of_output = [](const call& c, int output_fd) { return c.name == "close" && c.fd == output_fd; };
    auto write_to_output = [](const call& c, int output_fd) { return c.name == "write" && c.fd == output_fd; };
    std::vector<row> rows = {
        // The trace still waits in the console's buffer when the close of
        // long1.sol fails: its write-out fails too.
        {"bigpow: the close of the output, then the trace's write-out", run_of("bigpow", "-99 3\r\n", "\n\n\n"),
         close_of_output, fault::io, "write", "nospace"},
        {"bigpow: the close of the output, then the trace's short write", run_of("bigpow", "12 40\r\n", "\n"),
         close_of_output, fault::nospace, "write", "io"},
        // The line end is the last write to a terminal; the close follows.
        {"bigsum: the line end on a terminal, then the close", run_of("bigsum", "123456789\r\n987654321\r\n"),
         write_to_output, fault::nospace, "close", "io"},
        {"permcount: a line end on a terminal, then the close", run_of("permcount", "3\r\n"), write_to_output,
         fault::io, "close", "nospace"},
        {"permcount: the close of the output, then a write", run_of("permcount", "30\r\n"), close_of_output,
         fault::io, "write", "nospace"},
        {"bigscale: the close of the output, then a write", run_of("bigscale", "999\r\n-7\r\n"), close_of_output,
         fault::io, "write", "nospace"},
        {"bigprod: the write-out at the close, then a write", run_of("bigprod", "12345\r\n6789\r\n"),
         write_to_output, fault::nospace, "write", "io"},
        {"bigsum: the close of the output, then a write", run_of("bigsum", "99\r\n1\r\n"), close_of_output,
         fault::io, "write", "nospace"},
    };
    rows[2].run.terminal = terminal_at::output;
    rows[3].run.terminal = terminal_at::output;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const tool_run& t = r.run;
        support::scratch_dir record_dir("fault-walk");
        std::string record = record_dir.path() + "/calls";
        run_end clean = run(fault_tool(t), t, t.input, {{"TOOL_FAULT_LOG", record}});
        ASSERT_EQ(clean.status, 0) << describe(clean);
        std::vector<call> calls = parse_record(file_bytes(record).value_or(""));
        int output_fd = -1;
        long created_at = 0;
        for (const call& c : calls)
            if (c.name == "open_write") {
                output_fd = static_cast<int>(c.result);
                created_at = c.number;
            }
        // The last call that fits: the close, or the last write.
        const call* first = nullptr;
        for (const call& c : calls)
            if (c.number > created_at && r.first(c, output_fd)) first = &c;
        ASSERT_NE(first, nullptr);
        long written = 0;
        for (const call& c : calls)
            if (c.number < first->number && c.number > created_at && c.name == "write" && c.fd == output_fd)
                written += c.result;

        run_end got = run(fault_tool(t), t, t.input,
                          {{"TOOL_FAULT_AT", std::to_string(first->number)},
                           {"TOOL_FAULT_KIND", kind_name(r.first_kind)},
                           {"TOOL_FAULT_THEN", std::string(r.then) + ":" + r.then_kind}});
        ASSERT_TRUE(got.exited) << "ended by signal " << got.status;
        int n = error_number(r.first_kind);
        EXPECT_EQ(got.status, n);
        EXPECT_EQ(got.output, clean.output->substr(0, static_cast<std::size_t>(written)));
        if (clean.out.empty() && std::string(r.then) == "write") {
            // Nothing went to the console: the next write is the report's
            // first, whose part the second failure loses (a windowed tool's
            // message; its line end follows in a write of its own).
            EXPECT_EQ(got.out, "");
            EXPECT_EQ(got.err, t.windowed ? "\r\n" : "");
        } else if (t.windowed) {
            EXPECT_EQ(got.out, "");
            expect_report(got.err, "", n, true, report_places(t.tool));
        } else {
            EXPECT_EQ(got.err, "");
            // The console text that had not been written out is lost with
            // the second failure; the report comes all the same.
            expect_report(got.out, "", n, false, report_places(t.tool));
        }
    }
}

// A byte that cannot be read in the rest of the line that holds the
// numbers: passing over that rest reads it, so the run ends with the I/O
// error, before any output is created.
TEST(fault_walk, a_bad_byte_in_the_rest_of_the_numbers_line_is_reported) {
    struct row {
        tool_run run;
        long bad_byte;
    };
    const std::vector<row> rows = {
        {run_of("permcount", "12" + rest_of_line + "\r\n"), 4150},
        {run_of("bigscale", "123\r\n7" + rest_of_line + "\r\n"), 4150},
        {run_of("bigpow", "2 10" + rest_of_line + "\r\n"), 4150},
        // The number ends near the end of the first block; the bad byte is
        // the first of the second.
        {run_of("permcount", std::string(4090, ' ') + "12" + rest_of_line + "\r\n"), 4096},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.run.tool) + ", bad byte " + std::to_string(r.bad_byte));
        // The bad byte is in the number's line, past the number.
        ASSERT_LT(static_cast<std::size_t>(r.bad_byte), r.run.input.rfind('\r'));
        run_end got =
            run(fault_tool(r.run), r.run, r.run.input, {{"TOOL_FAULT_BAD_BYTE", std::to_string(r.bad_byte)}});
        ASSERT_TRUE(got.exited) << "ended by signal " << got.status;
        EXPECT_EQ(got.status, EIO);
        EXPECT_EQ(got.output, older_output);
        EXPECT_EQ(got.input, r.run.input);
        EXPECT_EQ(got.err, "");
        expect_report(got.out, "", EIO, false, report_places(r.run.tool));
        // Without the bad byte the same input is read to its end.
        run_end clean = run(fault_tool(r.run), r.run, r.run.input, {});
        EXPECT_EQ(clean.status, 0) << describe(clean);
    }
}

}  // namespace
