// SPDX-License-Identifier: MIT
// What only a Windows run can show: the sharing of the tools' files with
// other processes, bigsum's message box, and the platform layer checked
// from inside Windows. Wine enforces sharing only between its own
// processes, so a Windows probe holds the files (tests/win32/tool_probe.cpp).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>

#include "e2e_config.h"
#include "harness.h"

namespace e2e {
namespace {

class on_windows : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tools_on_windows()) GTEST_SKIP() << "needs the Windows build, run under Wine";
    }
};

const std::string old_output = "old output";

// Another process holds one of the tool's files, for reading or for
// writing, while the tool runs; the hold itself shares with everyone.
enum class held_file { input, output };
struct share_case {
    const tool_facts* tool;
    held_file file;
    bool for_writing;
    std::string name() const {
        return std::string(tool->name) + (file == held_file::input ? "_input" : "_output") +
               (for_writing ? "_held_for_writing" : "_held_for_reading");
    }
};

// Every tool of the table, each run on its bundled example.
std::vector<share_case> share_cases() {
    std::vector<share_case> cases;
    for (const tool_facts& tool : tool_table::all_tools)
        for (held_file file : {held_file::input, held_file::output})
            for (bool for_writing : {true, false}) cases.push_back({&tool, file, for_writing});
    return cases;
}

void PrintTo(const share_case& c, std::ostream* os) { *os << c.name(); }

class sharing : public on_windows, public ::testing::WithParamInterface<share_case> {};

// A holder that writes keeps the tool out with 32 (the file is in use) and
// the output as it was; a holder that only reads keeps nobody out.
TEST_P(sharing, only_readers_share_a_tools_file) {
    const share_case& c = GetParam();
    const tool_facts& tool = *c.tool;
    const example_files example = example_of(tool);
    scratch_dir dir;
    dir.write(tool.input, example.input);
    dir.write(tool.output, old_output);
    const char* held = c.file == held_file::input ? tool.input : tool.output;
    std::vector<std::string> words = {windows_test_program("tool_probe"), c.for_writing ? "hold-write" : "hold-read",
                                      held};
    for (const std::string& w : tool_words(tool.name)) words.push_back(w);

    run_result r = run_command(runner_command(words), dir);

    ASSERT_TRUE(r.exited);
    EXPECT_EQ(dir.read(tool.input), example.input);
    std::string& report_channel = tool.windowed ? r.err : r.out;
    if (!c.for_writing) {
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(dir.read(tool.output), example.output);
        EXPECT_EQ(r.out, example.console);
        EXPECT_EQ(r.err, "");
        return;
    }
    EXPECT_EQ(r.status, 32);
    EXPECT_EQ(dir.read(tool.output), old_output) << "the output is untouched";
    std::string trace = c.file == held_file::output ? example.console : "";
    ASSERT_GE(report_channel.size(), trace.size()) << report_channel;
    EXPECT_EQ(report_channel.substr(0, trace.size()), trace);
    std::string report = report_channel.substr(trace.size());
    EXPECT_TRUE(tool.windowed ? is_window_report(report, 32) : is_console_report(report, 32))
        << ::testing::PrintToString(report);
}

INSTANTIATE_TEST_SUITE_P(tools, sharing, ::testing::ValuesIn(share_cases()),
                         [](const ::testing::TestParamInfo<share_case>& p) { return p.param.name(); });

// bigsum's failure report is a real message box: the probe finds it while
// bigsum waits in it, reads it, and presses OK; only then does bigsum end.
constexpr const tool_facts& bigsum = tool_named("bigsum");

struct box_case {
    const char* name;
    std::optional<std::string> input;  // bigsum's input file; nothing: no such file
    bool output_is_directory;
    int status;
};

void PrintTo(const box_case& c, std::ostream* os) { *os << c.name; }

class message_box : public on_windows, public ::testing::WithParamInterface<box_case> {};

TEST_P(message_box, shows_the_report_and_ends_once_ok_is_pressed) {
    const box_case& c = GetParam();
    scratch_dir dir;
    if (c.input) dir.write(bigsum.input, *c.input);
    const std::string old_sum = "old sum\r\n";
    if (c.output_is_directory) {
        ASSERT_EQ(mkdir(dir.file(bigsum.output).c_str(), 0755), 0);
    } else {
        dir.write(bigsum.output, old_sum);
    }

    run_result r = run_tool(bigsum.name, dir);

    ASSERT_TRUE(r.exited);
    std::optional<box_seen> box = parse_box(r.err);
    ASSERT_TRUE(box) << "no message box was seen; exit status " << r.status;
    EXPECT_EQ(box->caption, "Error") << "the caption, compared byte by byte";
    EXPECT_TRUE(is_report_message(box->text, c.status)) << box->text;
    EXPECT_EQ(box->buttons, "OK");
    EXPECT_EQ(box->owner, "none");
    EXPECT_EQ(box->icon, "none") << "no control holds an icon";
    EXPECT_EQ(box->tool, "running") << "bigsum waits while its box is up";
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "") << "nothing on the standard output";
    if (c.output_is_directory) {
        struct stat st;
        EXPECT_TRUE(::stat(dir.file(bigsum.output).c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    } else {
        EXPECT_EQ(dir.read(bigsum.output), old_sum) << "the output is untouched";
    }
}

INSTANTIATE_TEST_SUITE_P(
    bigsum, message_box,
    ::testing::Values(box_case{.name = "missing_input", .input = std::nullopt, .output_is_directory = false, .status = 2},
                      box_case{.name = "line_of_101_digits", .input = crlf({std::string(101, '7').c_str(), "1"}),
                               .output_is_directory = false, .status = 201},
                      box_case{.name = "output_is_a_directory", .input = crlf({"1", "2"}), .output_is_directory = true,
                               .status = 5}),
    case_name());

TEST_F(on_windows, a_successful_bigsum_shows_no_box) {
    scratch_dir dir;
    dir.write(bigsum.input, crlf({"999", "1"}));
    run_result r = run_tool(bigsum.name, dir);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "") << "the probe saw a window";
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read(bigsum.output), "1000\r\n");
}

// The probe tells apart boxes that differ from bigsum's in one point each.
TEST_F(on_windows, the_probe_sees_icons_owners_captions_and_buttons) {
    struct sample {
        const char* variant;
        const char* differs_in;
    };
    const sample samples[] = {{"icon", "icon"}, {"owned", "owner"}, {"lower", "caption"}};
    for (const sample& s : samples) {
        SCOPED_TRACE(s.variant);
        scratch_dir dir;
        run_result r = run_command(
            runner_command({windows_test_program("tool_probe"), "box", windows_test_program("box_sample"), s.variant}),
            dir);
        std::optional<box_seen> box = parse_box(r.err);
        ASSERT_TRUE(box) << r.err;
        EXPECT_EQ(box->tool, "running");
        std::string differs = s.differs_in;
        EXPECT_EQ(box->icon, differs == "icon" ? "present" : "none");
        EXPECT_EQ(box->owner == "none", differs != "owner") << box->owner;
        EXPECT_EQ(box->caption, differs == "caption" ? "error" : "Error");
        EXPECT_EQ(box->buttons, differs == "caption" ? "OK,Cancel" : "OK");
        EXPECT_EQ(r.status, 1) << "OK was pressed";
    }
}

// A failure report is the same bytes as on Linux, the place of the failing
// check included: the .exe files beside the tools built here for the host.
TEST_F(on_windows, failure_reports_are_the_bytes_of_the_linux_build) {
    struct failure {
        const tool_facts* tool;
        std::optional<std::string> input;  // nothing: no input file
    };
    std::vector<failure> failures = {
        {&tool_named("bigscale"), crlf({"2", "45abc"})}, {&tool_named("bigprod"), std::string(1001, '3')},
        {&tool_named("permcount"), crlf({"5x"})},        {&tool_named("bigpow"), crlf({"2", "3322"})},
        {&tool_named("bigsum"), std::string(101, '1')},
    };
    for (const tool_facts& tool : tool_table::all_tools) failures.push_back({&tool, std::nullopt});
    for (const failure& f : failures) {
        const tool_facts& tool = *f.tool;
        SCOPED_TRACE(::testing::Message() << tool.name << " on " << f.input.value_or("no input").substr(0, 20));
        scratch_dir linux_dir;
        scratch_dir windows_dir;
        if (f.input) {
            linux_dir.write(tool.input, *f.input);
            windows_dir.write(tool.input, *f.input);
        }
        run_result linux_run = run_command({std::string(HOST_TOOL_DIR) + "/" + tool.name}, linux_dir);
        run_result windows_run = run_tool(tool.name, windows_dir);
        ASSERT_NE(linux_run.status, 0);
        EXPECT_EQ(windows_run.status, linux_run.status);
        if (tool.windowed) {
            std::optional<box_seen> box = parse_box(windows_run.err);
            ASSERT_TRUE(box) << "no message box was seen";
            EXPECT_EQ(box->text + "\r\n", linux_run.err);
        } else {
            ASSERT_GE(linux_run.out.size(), 32u) << "a report ends what a console tool writes";
            EXPECT_EQ(windows_run.out, linux_run.out);
        }
    }
}

// The tools' .exe files alone run on a Windows machine: the compiler's
// runtime is linked in and only system DLLs are imported. A windowed tool
// (bigsum) is a Windows GUI program, the others console programs.
TEST_F(on_windows, tools_import_only_system_dlls_and_have_their_subsystem) {
    const std::set<std::string> system_dlls = {"kernel32.dll", "user32.dll", "msvcrt.dll"};
    for (const tool_facts& tool : tool_table::all_tools) {
        SCOPED_TRACE(tool.name);
        std::string command = "i686-w64-mingw32-objdump -p '" + tool_path(tool.name) + "' 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string dump;
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) dump.append(buf, n);
        ASSERT_EQ(::pclose(pipe), 0) << dump;

        std::istringstream lines(dump);
        std::vector<std::string> dlls;
        std::string subsystem;
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (std::regex_search(line, m, std::regex("DLL Name: (\\S+)"))) {
                std::string name = m[1];
                for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                dlls.push_back(name);
            }
            if (std::regex_search(line, m, std::regex("^Subsystem\\s.*\\((.*)\\)"))) subsystem = m[1];
        }
        EXPECT_FALSE(dlls.empty()) << dump;
        for (const std::string& dll : dlls) EXPECT_TRUE(system_dlls.count(dll)) << "imports " << dll;
        EXPECT_EQ(subsystem, tool.windowed ? "Windows GUI" : "Windows CUI");
    }
}

TEST_F(on_windows, the_platform_layer_passes_its_checks_inside_windows) {
    scratch_dir dir;
    run_result r = run_command(runner_command({windows_test_program("platform_test")}), dir);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("0 failed"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace e2e
