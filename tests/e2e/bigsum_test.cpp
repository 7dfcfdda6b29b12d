// SPDX-License-Identifier: MIT
// bigsum end to end: its input file in, its output file out (both named in
// tools/table.txt); failures reported on the standard error, never on the
// standard output.
#include <gtest/gtest.h>

#include <random>

#include "harness.h"
#include "exact.h"

namespace e2e {
namespace {

constexpr const tool_facts& bigsum = tool_named("bigsum");

class bigsum_cases : public ::testing::TestWithParam<tool_case> {};

TEST_P(bigsum_cases, run) { check_case(bigsum, GetParam()); }

const std::string old_output = "old sum\r\n";
const std::string hundred_nines(100, '9');

INSTANTIATE_TEST_SUITE_P(
    table, bigsum_cases,
    ::testing::Values(
        tool_case{.name = "worked_example", .input = crlf({"1234", "987"}), .output_after = "2221\r\n"},
        tool_case{.name = "final_carry", .input = crlf({"999", "1"}), .output_after = "1000\r\n"},
        tool_case{.name = "padded_to_the_longer", .input = crlf({"0005", "7"}), .output_after = "0012\r\n"},
        tool_case{.name = "zeros", .input = crlf({"0", "0"}), .output_after = "0\r\n"},
        tool_case{.name = "zeros_padded", .input = crlf({"00", "0"}), .output_after = "00\r\n"},
        tool_case{.name = "non_digits_skipped", .input = crlf({"1 2-3", "+4,5"}), .output_after = "168\r\n"},
        tool_case{.name = "empty_file", .input = "", .output_after = "\r\n"},
        tool_case{.name = "no_digits", .input = crlf({"abc", "xyz"}), .output_after = "\r\n"},
        tool_case{.name = "one_line", .input = crlf({"12"}), .output_after = "12\r\n"},
        tool_case{.name = "one_line_no_line_end", .input = "12", .output_after = "12\r\n"},
        tool_case{.name = "empty_second_line", .input = crlf({"12", "", "34"}), .output_after = "12\r\n"},
        tool_case{.name = "empty_first_line", .input = crlf({"", "5"}), .output_after = "5\r\n"},
        tool_case{.name = "later_lines_ignored", .input = crlf({"12", "34", "56"}), .output_after = "46\r\n"},
        tool_case{.name = "bare_line_feeds", .input = "12\n34\n", .output_after = "1234\r\n"},
        tool_case{.name = "ctrl_z_in_line_one", .input = "12\x1a" "34\r\n56\r\n", .output_after = "12\r\n"},
        tool_case{.name = "ctrl_z_in_line_two", .input = "12\r\n3\x1a" "4\r\n", .output_after = "15\r\n"},
        tool_case{.name = "cr_without_lf", .input = "12\r34\r\n56\r\n", .output_after = "68\r\n"},
        tool_case{.name = "hundred_digits_each",
                  .input = crlf({std::string(100, '4').c_str(), std::string(100, '5').c_str()}),
                  .output_after = std::string(100, '9') + "\r\n"},
        tool_case{.name = "hundred_digits_with_carry", .input = crlf({hundred_nines.c_str(), hundred_nines.c_str()}),
                  .output_after = std::string(1, '1').append(99, '9').append("8\r\n")},
        tool_case{.name = "output_replaced", .input = crlf({"1", "2"}), .output_before = old_output,
                  .output_after = "3\r\n"},
        tool_case{.name = "line_too_long", .input = crlf({std::string(101, '1').c_str(), "2"}),
                  .output_before = old_output, .output_after = old_output, .status = 201},
        tool_case{.name = "second_line_too_long", .input = crlf({"2", std::string(101, '1').c_str()}),
                  .output_before = old_output, .output_after = old_output, .status = 201},
        tool_case{.name = "bare_line_feeds_too_long",
                  .input = std::string(60, '1') + "\n" + std::string(60, '2') + "\n", .output_before = old_output,
                  .output_after = old_output, .status = 201},
        tool_case{.name = "missing_input", .output_before = old_output, .output_after = old_output,
                  .status = 2, .setup = setup_kind::no_input},
        tool_case{.name = "input_is_directory", .output_before = old_output, .output_after = old_output,
                  .status = {21, 5}, .setup = setup_kind::input_is_directory},
        tool_case{.name = "output_is_directory", .input = crlf({"1", "2"}), .status = {21, 5},
                  .setup = setup_kind::output_is_directory},
        tool_case{.name = "disk_full", .input = crlf({"1", "2"}), .status = 28, .setup = setup_kind::output_is_full}),
    case_name());

TEST(bigsum, exact_for_random_addends_up_to_100_digits) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::size_t> length(0, 100);
    for (int round = 0; round < 20; ++round) {
        std::string a = support::random_digits(rng, length(rng));
        std::string b = support::random_digits(rng, length(rng));
        SCOPED_TRACE(a + " + " + b);
        scratch_dir dir;
        dir.write(bigsum.input, a + "\r\n" + b + "\r\n");
        run_result r = run_tool(bigsum.name, dir);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out + r.err, "");
        mpz_class sum = support::value_of(a) + support::value_of(b);
        EXPECT_EQ(dir.read(bigsum.output), support::padded(sum, std::max(a.size(), b.size())) + "\r\n");
    }
}

}  // namespace
}  // namespace e2e
