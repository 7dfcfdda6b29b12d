// Bad input never crashes a tool: random bytes, heavy in digits and line
// ends, end every run in order with 0 or one of the input failures.
#include <gtest/gtest.h>

#include <random>

#include "harness.h"

namespace e2e {
namespace {

std::string garbage(std::mt19937& rng) {
    static const std::string common = "0123456789012345678901234567890123456789 \r\n\t+-$xX,.aZ";
    std::uniform_int_distribution<std::size_t> length(0, 3000);
    std::uniform_int_distribution<std::size_t> pick(0, common.size() - 1);
    std::uniform_int_distribution<int> rare(0, 1999);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s;
    for (std::size_t n = length(rng); n > 0; --n) {
        int r = rare(rng);
        s += r == 0 ? '\x1a' : r == 1 ? static_cast<char>(byte(rng)) : common[pick(rng)];
    }
    return s;
}

TEST(garbage, every_tool_ends_in_order_on_random_input) {
    struct target {
        const char* tool;
        const char* input;
        const char* output;
    };
    const target tools[] = {{"bigscale", "long.dat", "long.sol"},
                            {"bigprod", "long3.dat", "long3.sol"},
                            {"permcount", "long2.dat", "long2.sol"},
                            {"bigsum", "long.txt", "rez.txt"}};
    std::mt19937 rng(99);
    for (const target& t : tools) {
        for (int round = 0; round < 25; ++round) {
            std::string input = garbage(rng);
            SCOPED_TRACE(::testing::Message() << t.tool << " on " << ::testing::PrintToString(input.substr(0, 60)));
            scratch_dir dir;
            dir.write(t.input, input);
            run_result r = run_tool(t.tool, dir);
            ASSERT_TRUE(r.exited) << "signal " << r.status;
            EXPECT_TRUE(r.status == 0 || r.status == 106 || r.status == 201) << r.status;
            if (r.status == 0) {
                EXPECT_TRUE(dir.read(t.output).has_value());
            } else {
                EXPECT_EQ(dir.read(t.output).has_value(), std::string(t.tool) == "permcount" && r.status == 201)
                    << "only permcount has its output open when a number does not fit";
            }
        }
    }
}

// 100 MB of blanks, tabs and bare line feeds: no line ends for at_eoln and no
// token, so every tool reads the whole file and ends normally.
TEST(garbage, every_tool_reads_a_100_mb_file_of_blanks_to_its_end) {
    struct target {
        const char* tool;
        const char* input;
        const char* output;
        const char* result;
    };
    const target tools[] = {{"bigscale", "long.dat", "long.sol", ""},
                            {"bigprod", "long3.dat", "long3.sol", ""},
                            {"permcount", "long2.dat", "long2.sol", ""},
                            {"bigsum", "long.txt", "rez.txt", "\r\n"},
                            {"bigpow", "long1.dat", "long1.sol", "1"}};
    std::string blanks;
    blanks.reserve(100u << 20);
    while (blanks.size() < (100u << 20)) blanks += " \t \n";
    for (const target& t : tools) {
        SCOPED_TRACE(t.tool);
        scratch_dir dir;
        dir.write(t.input, blanks);
        run_result r = run_tool(t.tool, dir);
        ASSERT_TRUE(r.exited) << "signal " << r.status;
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(dir.read(t.output), t.result);
        EXPECT_TRUE(dir.read(t.input) == blanks) << "the input changed";
    }
}

}  // namespace
}  // namespace e2e
