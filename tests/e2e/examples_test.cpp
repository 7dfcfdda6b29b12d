// SPDX-License-Identifier: MIT
// The bundled examples are golden runs: each tool of the table has its
// folder under examples/ holding the tool's input file, and its expected/
// folder the output file (and, for a tool that writes a trace, the console
// text as "console") that the run must give.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "e2e_config.h"
#include "file_bytes.h"
#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) { return support::file_bytes(p.string()).value_or(""); }

std::set<std::string> files_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const fs::directory_entry& f : fs::directory_iterator(dir))
        if (f.is_regular_file()) names.insert(f.path().filename().string());
    return names;
}

TEST(examples, every_tool_gives_its_expected_output) {
    for (const tool_facts& tool : tool_table::all_tools) {
        SCOPED_TRACE(tool.name);
        const fs::path example = fs::path(EXAMPLES_DIR) / tool.example;
        const fs::path expected = example / "expected";
        EXPECT_TRUE(fs::exists(tool_path(tool.name))) << "not built: " << tool_path(tool.name);
        if (!fs::is_directory(expected)) {
            ADD_FAILURE() << "no folder " << expected;
            continue;
        }
        EXPECT_EQ(files_in(example), std::set<std::string>{tool.input}) << "the example is the input file alone";
        std::set<std::string> outputs = {tool.output};
        if (tool.console) outputs.insert("console");
        EXPECT_EQ(files_in(expected), outputs);

        scratch_dir dir;
        for (const std::string& name : files_in(example)) dir.write(name, slurp(example / name));
        run_result r = run_tool(tool.name, dir);
        ASSERT_TRUE(r.exited) << "signal " << r.status;
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(dir.read(tool.output), slurp(expected / tool.output));
        EXPECT_EQ(r.out, tool.console ? slurp(expected / "console") : "");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(dir.read(tool.input), slurp(example / tool.input)) << "the input stays";
    }
}

TEST(examples, every_example_is_a_tools) {
    std::set<std::string> examples;
    for (const tool_facts& tool : tool_table::all_tools) examples.insert(tool.example);
    for (const fs::directory_entry& entry : fs::directory_iterator(EXAMPLES_DIR)) {
        if (!entry.is_directory()) continue;
        EXPECT_TRUE(examples.count(entry.path().filename().string()))
            << entry.path() << " is the example of no tool in tools/table.txt";
    }
}

}  // namespace
}  // namespace e2e
