// SPDX-License-Identifier: MIT
// Fuzz target: one whole tool over an arbitrary input file.
//
// The tool's main routine is built into this program as tool_main (the
// build names the tool in FUZZED_TOOL); its files and ways come from the
// table of tools (tools/table.txt), its model from tests/support/tool_results.h. For every input the fuzzer's process
// forks; the child enters a fresh scratch directory holding the input file
// and an earlier output file, gets files as its standard handles, and runs
// tool_main, which ends the process through the platform's exit. Just before
// the child ends, by that exit or by a sanitizer's death, it copies its
// coverage counters into memory shared with the parent, which adds them to
// its own, so the fuzzer is guided by what the tool did.
//
// The parent then checks the run: the child ended with status 0, or with a
// well-formed failure report whose number is its status and one the tool
// may give for its input alone; no signal, no sanitizer report, no hang;
// the input file unchanged; an earlier output file left as it was unless
// the tool wrote its output; no other file created; and the status, output
// and trace are those worked out for the input in tool_results.h. A
// violation aborts, so the fuzzer saves the input.
//
// For a tool that reads the standard input (bigpow), the input is split at
// the first "<<stdin>>": the bytes before it are the input file, those
// after it the standard input.
#include <dirent.h>
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "reading_model.h"
#include "report.h"
#include "scratch.h"
#include "tool_results.h"
#include "tool_table.h"

int tool_main();

extern "C" {
// The process exit that the platform layer calls, and the registration of
// the coverage counters; the build wraps both (-Wl,--wrap=...) so that this
// program learns where the counters are and the child hands them over
// before it ends.
[[noreturn]] void __real__Exit(int status);
[[noreturn]] void __wrap__Exit(int status);
void __real___sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);
void __wrap___sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);
}

namespace {

static_assert(tool_table::find(FUZZED_TOOL) != nullptr, "the fuzzed tool has no row in tools/table.txt");
static_assert(support::model_of(FUZZED_TOOL) != nullptr,
              "the fuzzed tool has no model in tests/support/tool_results.h");
constexpr const tool_table::tool_facts& the_tool = *tool_table::find(FUZZED_TOOL);
constexpr const support::tool_model& the_model = *support::model_of(FUZZED_TOOL);

constexpr std::string_view stdin_marker = "<<stdin>>";
constexpr std::string_view earlier_output = "an earlier output, to be kept\r\n";
constexpr int child_seconds = 20;  // a run that takes longer counts as a hang

// The inline 8-bit counters of every instrumented function.
std::uint8_t* counters_start = nullptr;
std::uint8_t* counters_stop = nullptr;

// Shared with the child: its counters, and whether a sanitizer ended it.
struct shared_area {
    std::uint8_t* counters = nullptr;
    volatile int* sanitizer_death = nullptr;
    std::size_t size = 0;
};
shared_area shared;
bool in_child = false;

void hand_over_counters() {
    if (in_child) std::memcpy(shared.counters, counters_start, shared.size);
}

void child_died() {
    if (!in_child) return;
    *shared.sanitizer_death = 1;
    hand_over_counters();
}

void map_shared_area() {
    if (shared.counters != nullptr) return;
    shared.size = static_cast<std::size_t>(counters_stop - counters_start);
    void* area = mmap(nullptr, shared.size + sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) std::abort();
    shared.counters = static_cast<std::uint8_t*>(area);
    shared.sanitizer_death = reinterpret_cast<volatile int*>(shared.counters + shared.size);
}

[[noreturn]] void fail_setup(const char* what) {
    std::fprintf(stderr, "%s fuzz: %s: %s\n", the_tool.name, what, std::strerror(errno));
    std::abort();
}

void put_file(const std::string& path, std::string_view bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) fail_setup(path.c_str());
    close(fd);
}

std::optional<std::string> get_file(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char block[65536];
    ssize_t got;
    while ((got = read(fd, block, sizeof block)) > 0) bytes.append(block, static_cast<std::size_t>(got));
    close(fd);
    return bytes;
}

std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

void remove_tree(const std::string& dir) {
    for (const std::string& name : names_in(dir)) {
        std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            remove_tree(path);
        else
            unlink(path.c_str());
    }
    rmdir(dir.c_str());
}

// The child: the tool in the scratch directory, with files as its handles.
[[noreturn]] void run_child(const std::string& scratch) {
    in_child = true;
    // The fuzzer's own handlers must not act in the child: a signal here
    // ends it, and the parent sees the signal.
    for (int sig : {SIGABRT, SIGILL, SIGINT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGXFSZ, SIGTRAP})
        std::signal(sig, SIG_DFL);
    __sanitizer_set_death_callback(child_died);
    std::memset(counters_start, 0, shared.size);
    const std::string handles[3] = {scratch + "/stdin", scratch + "/stdout", scratch + "/stderr"};
    for (int fd = 0; fd < 3; ++fd) {
        int h = fd == 0 ? open(handles[0].c_str(), O_RDONLY) : open(handles[fd].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (h < 0 || dup2(h, fd) < 0) __real__Exit(127);
        close(h);
    }
    if (chdir((scratch + "/run").c_str()) != 0) __real__Exit(127);
    tool_main();
    __real__Exit(126);  // tool_main never returns
}

// Waits for the child up to the bound; false when it had to be killed.
bool wait_child(pid_t pid, int* status) {
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) fail_setup("pidfd_open");
    pollfd ready{pidfd, POLLIN, 0};
    int polled;
    while ((polled = poll(&ready, 1, child_seconds * 1000)) < 0 && errno == EINTR) {
    }
    close(pidfd);
    if (polled == 0) kill(pid, SIGKILL);
    while (waitpid(pid, status, 0) < 0)
        if (errno != EINTR) fail_setup("waitpid");
    return polled != 0;
}

std::string shown(const std::string& bytes, std::size_t most) {
    std::string out;
    for (unsigned char c : bytes.substr(0, most)) {
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        }
    }
    return bytes.size() > most ? out + "..." : out;
}

struct run_record {
    int status;
    std::string out;
    std::string err;
};

[[noreturn]] void violated(const char* what, const run_record& run) {
    std::fprintf(stderr, "%s fuzz: %s\n  exit status %d\n  standard output: %s\n  standard error: %s\n", the_tool.name,
                 what, run.status, shown(run.out, 400).c_str(), shown(run.err, 8000).c_str());
    std::abort();
}

void check_run(const tool_table::tool_facts& tool, const run_record& run, const std::string& input,
               const std::optional<std::string>& input_after, const std::optional<std::string>& output_after,
               const std::set<std::string>& names_after) {
    if (input_after != input) violated("the input file changed", run);
    std::set<std::string> expected_names = {tool.input, tool.output};
    if (names_after != expected_names) violated("files appeared or went in the tool's directory", run);

    const std::string& report_channel = tool.windowed ? run.err : run.out;
    const std::string& quiet_channel = tool.windowed ? run.out : run.err;
    if (!quiet_channel.empty()) violated("text on a channel the tool never writes", run);
    const std::string_view tail = tool.windowed ? std::string_view("\r\n", 2) : std::string_view("\0\r\n", 3);
    const std::size_t report_size = 29 + tail.size();

    if (run.status == 0) {
        if (!tool.console && !report_channel.empty()) violated("a successful run wrote on its report channel", run);
        if (output_after == earlier_output) violated("a successful run left the earlier output", run);
        return;
    }
    // A failure: its report ends the channel, after the trace where there is one.
    if (report_channel.size() < report_size || (!tool.console && report_channel.size() != report_size) ||
        std::string_view(report_channel).substr(report_channel.size() - tail.size()) != tail)
        violated("a failure without its report", run);
    std::optional<int> number =
        support::report_number(std::string_view(report_channel).substr(report_channel.size() - report_size, 29));
    if (!number || *number != run.status) violated("the report and the exit status disagree", run);
    bool expected = *number == 201 || (*number == 106 && tool.integers);
    if (!expected) violated("a failure number the input cannot cause", run);
    bool output_may_change = *number == 201 && tool.partial;
    if (!output_may_change && output_after != earlier_output) violated("a failed run touched the earlier output", run);
}

}  // namespace

// Each run copies the fuzzer's page tables, so its memory is kept small: the
// freed blocks of this program's own bookkeeping are not held back to catch
// their reuse (the tools allocate nothing). The environment's ASAN_OPTIONS
// still win.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0:malloc_context_size=0";
}

// All instrumented code is in this one program, so there is one range.
extern "C" void __wrap___sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop) {
    if (counters_start != nullptr && (start != counters_start || stop != counters_stop)) std::abort();
    counters_start = start;
    counters_stop = stop;
    __real___sanitizer_cov_8bit_counters_init(start, stop);
}

extern "C" void __wrap__Exit(int status) {
    hand_over_counters();
    __real__Exit(status);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tool_table::tool_facts& tool = the_tool;
    std::string_view whole(reinterpret_cast<const char*>(data), size);
    std::string input(whole);
    std::string standard_input;
    if (tool.reads_stdin) {
        std::size_t at = whole.find(stdin_marker);
        if (at != std::string_view::npos) {
            input = std::string(whole.substr(0, at));
            standard_input = std::string(whole.substr(at + stdin_marker.size()));
        }
    }
    if (the_model.too_slow(input)) return -1;

    map_shared_area();
    std::string scratch = support::scratch_template(std::string(tool.name) + "_fuzz");
    if (mkdtemp(scratch.data()) == nullptr) fail_setup("mkdtemp");
    const std::string dir = scratch + "/run";
    if (mkdir(dir.c_str(), 0755) != 0) fail_setup("mkdir");
    put_file(dir + "/" + tool.input, input);
    put_file(dir + "/" + tool.output, earlier_output);
    put_file(scratch + "/stdin", standard_input);

    std::memset(shared.counters, 0, shared.size);
    *shared.sanitizer_death = 0;
    std::fflush(nullptr);
    // _Fork, not fork: the fork handlers of the address sanitizer walk its
    // whole stack store in both processes and make every run several times
    // slower. Skipping them is sound here: the only other thread, the
    // fuzzer's memory watch, takes no lock that the child needs.
    pid_t pid = _Fork();
    if (pid < 0) fail_setup("fork");
    if (pid == 0) run_child(scratch);

    int status = 0;
    bool finished = wait_child(pid, &status);
    // The child's coverage becomes this input's coverage.
    for (std::size_t i = 0; i < shared.size; ++i) {
        unsigned sum = static_cast<unsigned>(counters_start[i]) + shared.counters[i];
        counters_start[i] = static_cast<std::uint8_t>(sum > 255 ? 255 : sum);
    }

    run_record run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, get_file(scratch + "/stdout").value_or(""),
                   get_file(scratch + "/stderr").value_or("")};
    std::optional<std::string> input_after = get_file(dir + "/" + tool.input);
    std::optional<std::string> output_after = get_file(dir + "/" + tool.output);
    std::set<std::string> names_after = names_in(dir);
    remove_tree(scratch);

    if (!finished) violated("the run did not end in time", run);
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "signal %d\n", WTERMSIG(status));
        violated("the run ended by a signal", run);
    }
    if (*shared.sanitizer_death != 0) violated("a sanitizer ended the run", run);
    check_run(tool, run, input, input_after, output_after, names_after);
    if (support::fault wrong = the_model.result_fault(input, run.status, run.out, output_after)) violated(wrong, run);
    return 0;
}
