// The bundled examples are golden runs: examples/<tool>/ holds the tool's
// input file, and its expected/ folder the output file (and, where the tool
// writes one, the console text as "console") that the run must give.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e_config.h"
#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(examples, every_tool_gives_its_expected_output) {
    int tools_seen = 0;
    for (const fs::directory_entry& example : fs::directory_iterator(EXAMPLES_DIR)) {
        if (!example.is_directory()) continue;
        std::string tool = example.path().filename().string();
        if (!fs::exists(tool_path(tool))) continue;  // a tool not built in this tree
        SCOPED_TRACE(tool);
        ++tools_seen;
        scratch_dir dir;
        for (const fs::directory_entry& f : fs::directory_iterator(example.path()))
            if (f.is_regular_file()) dir.write(f.path().filename().string(), slurp(f.path()));

        run_result r = run_tool(tool, dir);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 0);
        int outputs = 0;
        for (const fs::directory_entry& f : fs::directory_iterator(example.path() / "expected")) {
            std::string name = f.path().filename().string();
            if (name == "console") {
                EXPECT_EQ(r.out, slurp(f.path()));
                continue;
            }
            ++outputs;
            EXPECT_EQ(dir.read(name), slurp(f.path())) << name;
        }
        EXPECT_EQ(outputs, 1);
    }
    EXPECT_GE(tools_seen, 1);
}

}  // namespace
}  // namespace e2e
