// SPDX-License-Identifier: MIT
// permcount end to end: its input file in, its output file out (both named in
// tools/table.txt).
#include <gtest/gtest.h>

#include "expected.h"
#include "harness.h"

namespace e2e {
namespace {

constexpr const tool_facts& permcount = tool_named("permcount");

class permcount_cases : public ::testing::TestWithParam<tool_case> {};

TEST_P(permcount_cases, run) { check_case(permcount, GetParam()); }

const std::string old_output = "old table\r\n";

INSTANTIATE_TEST_SUITE_P(
    table, permcount_cases,
    ::testing::Values(
        tool_case{.name = "worked_example", .input = crlf({"5"}),
                  .output_after = crlf({"1--------1", "2--------2", "3--------6", "4--------24", "5--------120"})},
        tool_case{.name = "one_line", .input = crlf({"1"}), .output_after = "1--------1\r\n"},
        tool_case{.name = "zero", .input = crlf({"0"}), .output_before = old_output, .output_after = ""},
        tool_case{.name = "negative", .input = crlf({"-3"}), .output_before = old_output, .output_after = ""},
        tool_case{.name = "empty_file", .input = "", .output_before = old_output, .output_after = ""},
        tool_case{.name = "only_blanks", .input = " \r\n\t\r\n", .output_after = ""},
        tool_case{.name = "text_after_the_number", .input = crlf({"3 abc", "junk"}), .output_after = table_to(3)},
        tool_case{.name = "blank_lines_first", .input = "\r\n\r\n  3\r\n", .output_after = table_to(3)},
        tool_case{.name = "hex_count", .input = crlf({"$A"}), .output_after = table_to(10)},
        tool_case{.name = "top_element_of_15", .input = crlf({"15"}), .output_after = table_to(15)},
        tool_case{.name = "largest_in_32_bits", .input = crlf({"33"}), .output_after = table_to(33)},
        tool_case{.name = "beyond_33_still_exact", .input = crlf({"120"}), .output_after = table_to(120)},
        tool_case{.name = "joined_text", .input = crlf({"5x"}), .output_before = old_output, .output_after = old_output,
                  .status = 106},
        tool_case{.name = "out_of_range", .input = crlf({"2147483648"}), .output_before = old_output,
                  .output_after = old_output, .status = 106},
        tool_case{.name = "missing_input", .output_before = old_output, .output_after = old_output,
                  .status = 2, .setup = setup_kind::no_input},
        tool_case{.name = "output_is_directory", .input = crlf({"2"}), .status = {21, 5},
                  .setup = setup_kind::output_is_directory},
        tool_case{.name = "disk_full", .input = crlf({"2"}), .status = 28, .setup = setup_kind::output_is_full}),
    case_name());

// Values known apart from GMP: the worked example is 63 bytes, and a table
// to 33 holds 15! and, on its last line, 33!. The oracle that the other
// cases rely on agrees with them too.
TEST(permcount, the_table_to_33_holds_the_known_factorials) {
    const std::string fifteen = "15--------1307674368000\r\n";
    const std::string thirty_three = "33--------8683317618811886495518194401280000000\r\n";
    EXPECT_EQ(table_to(5).size(), 63u);
    EXPECT_EQ(table_to(15).substr(table_to(14).size()), fifteen);
    EXPECT_EQ(table_to(33).substr(table_to(32).size()), thirty_three);

    scratch_dir dir;
    dir.write(permcount.input, crlf({"33"}));
    run_result r = run_tool(permcount.name, dir);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    std::string table = dir.read(permcount.output).value_or("");
    EXPECT_EQ(table.substr(0, 63), crlf({"1--------1", "2--------2", "3--------6", "4--------24", "5--------120"}));
    EXPECT_NE(table.find("\r\n" + fifteen), std::string::npos) << table;
    EXPECT_TRUE(table.ends_with("\r\n" + thirty_three)) << table;
}

// When the next factorial has no room, every complete line so far is kept.
TEST(permcount, a_table_too_long_for_the_room_stops_after_a_complete_line) {
    for (const char* count : {"100000", "2147483647"}) {
        SCOPED_TRACE(count);
        scratch_dir dir;
        dir.write(permcount.input, crlf({count}));
        run_result r = run_tool(permcount.name, dir);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 201);
        EXPECT_TRUE(is_console_report(r.out, 201)) << r.out;
        std::string table = dir.read(permcount.output).value_or("");
        ASSERT_GE(table.size(), 2u);
        ASSERT_EQ(table.substr(table.size() - 2), "\r\n");
        int lines = 0;
        for (char c : table) lines += c == '\n';
        EXPECT_EQ(table, table_to(lines));
        // 1000 elements hold at least 1000 digits, and at most 1000 plus
        // the nine more that a top element of 32 bits can hold.
        EXPECT_LE(support::digit_count(support::factorial(static_cast<unsigned long>(lines))), 1009u);
        EXPECT_GT(support::digit_count(support::factorial(static_cast<unsigned long>(lines) + 1)), 1000u);
    }
}

}  // namespace
}  // namespace e2e
