// permcount end to end: "long2.dat" in, "long2.sol" out.
#include <gtest/gtest.h>

#include "harness.h"
#include "oracle.h"

namespace e2e {
namespace {

const tool_info permcount{"permcount", "long2.dat", "long2.sol"};

// The table as permcount writes it, lines from 1 to n.
std::string table_to(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += std::to_string(i) + "--------" + big::factorial(static_cast<unsigned long>(i)).digits() + "\r\n";
    return text;
}

class permcount_cases : public ::testing::TestWithParam<tool_case> {};

TEST_P(permcount_cases, run) { check_case(permcount, GetParam()); }

const std::string old_output = "old table\r\n";

INSTANTIATE_TEST_SUITE_P(
    table, permcount_cases,
    ::testing::Values(
        tool_case{"worked_example", crlf({"5"}), {},
                  crlf({"1--------1", "2--------2", "3--------6", "4--------24", "5--------120"})},
        tool_case{"one_line", crlf({"1"}), {}, "1--------1\r\n"},
        tool_case{"zero", crlf({"0"}), old_output, ""},
        tool_case{"negative", crlf({"-3"}), old_output, ""},
        tool_case{"empty_file", "", old_output, ""},
        tool_case{"only_blanks", " \r\n\t\r\n", {}, ""},
        tool_case{"text_after_the_number", crlf({"3 abc", "junk"}), {}, table_to(3)},
        tool_case{"blank_lines_first", "\r\n\r\n  3\r\n", {}, table_to(3)},
        tool_case{"hex_count", crlf({"$A"}), {}, table_to(10)},
        tool_case{"top_element_of_15", crlf({"15"}), {}, table_to(15)},
        tool_case{"largest_in_32_bits", crlf({"33"}), {}, table_to(33)},
        tool_case{"beyond_33_still_exact", crlf({"120"}), {}, table_to(120)},
        tool_case{"joined_text", crlf({"5x"}), old_output, old_output, 106},
        tool_case{"out_of_range", crlf({"2147483648"}), old_output, old_output, 106},
        tool_case{"missing_input", "", old_output, old_output, 2, "", setup_kind::no_input},
        tool_case{"output_is_directory", crlf({"2"}), {}, {}, {21, 5}, "", setup_kind::output_is_directory},
        tool_case{"disk_full", crlf({"2"}), {}, {}, 28, "", setup_kind::output_is_full}),
    case_name());

TEST(permcount, worked_example_is_63_bytes_and_33_is_the_known_value) {
    EXPECT_EQ(table_to(5).size(), 63u);
    EXPECT_EQ(big::factorial(33).digits(), "8683317618811886495518194401280000000");
    EXPECT_EQ(big::factorial(15).digits(), "1307674368000");
}

// When the next factorial has no room, every complete line so far is kept.
TEST(permcount, a_table_too_long_for_the_room_stops_after_a_complete_line) {
    for (const char* count : {"100000", "2147483647"}) {
        SCOPED_TRACE(count);
        scratch_dir dir;
        dir.write("long2.dat", crlf({count}));
        run_result r = run_tool("permcount", dir);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 201);
        EXPECT_TRUE(is_console_report(r.out, 201)) << r.out;
        std::string table = dir.read("long2.sol").value_or("");
        ASSERT_GE(table.size(), 2u);
        ASSERT_EQ(table.substr(table.size() - 2), "\r\n");
        int lines = 0;
        for (char c : table) lines += c == '\n';
        EXPECT_EQ(table, table_to(lines));
        // 1000 elements hold at least 1000 digits, and at most 1000 plus
        // the nine more that a top element of 32 bits can hold.
        EXPECT_LE(big::factorial(static_cast<unsigned long>(lines)).digits().size(), 1009u);
        EXPECT_GT(big::factorial(static_cast<unsigned long>(lines) + 1).digits().size(), 1000u);
    }
}

}  // namespace
}  // namespace e2e
