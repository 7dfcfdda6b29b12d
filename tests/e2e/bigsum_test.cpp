// bigsum end to end: "long.txt" in, "rez.txt" out; failures reported on the
// standard error, never on the standard output.
#include <gtest/gtest.h>

#include <random>

#include "harness.h"
#include "oracle.h"

namespace e2e {
namespace {

const tool_info bigsum{"bigsum", "long.txt", "rez.txt", true};

class bigsum_cases : public ::testing::TestWithParam<tool_case> {};

TEST_P(bigsum_cases, run) { check_case(bigsum, GetParam()); }

const std::string old_output = "old sum\r\n";
const std::string hundred_nines(100, '9');

INSTANTIATE_TEST_SUITE_P(
    table, bigsum_cases,
    ::testing::Values(
        tool_case{"worked_example", crlf({"1234", "987"}), {}, "2221\r\n"},
        tool_case{"final_carry", crlf({"999", "1"}), {}, "1000\r\n"},
        tool_case{"padded_to_the_longer", crlf({"0005", "7"}), {}, "0012\r\n"},
        tool_case{"zeros", crlf({"0", "0"}), {}, "0\r\n"},
        tool_case{"zeros_padded", crlf({"00", "0"}), {}, "00\r\n"},
        tool_case{"non_digits_skipped", crlf({"1 2-3", "+4,5"}), {}, "168\r\n"},
        tool_case{"empty_file", "", {}, "\r\n"},
        tool_case{"no_digits", crlf({"abc", "xyz"}), {}, "\r\n"},
        tool_case{"one_line", crlf({"12"}), {}, "12\r\n"},
        tool_case{"one_line_no_line_end", "12", {}, "12\r\n"},
        tool_case{"empty_second_line", crlf({"12", "", "34"}), {}, "12\r\n"},
        tool_case{"empty_first_line", crlf({"", "5"}), {}, "5\r\n"},
        tool_case{"later_lines_ignored", crlf({"12", "34", "56"}), {}, "46\r\n"},
        tool_case{"bare_line_feeds", "12\n34\n", {}, "1234\r\n"},
        tool_case{"ctrl_z_in_line_one", "12\x1a" "34\r\n56\r\n", {}, "12\r\n"},
        tool_case{"ctrl_z_in_line_two", "12\r\n3\x1a" "4\r\n", {}, "15\r\n"},
        tool_case{"cr_without_lf", "12\r34\r\n56\r\n", {}, "68\r\n"},
        tool_case{"hundred_digits_each", crlf({std::string(100, '4').c_str(), std::string(100, '5').c_str()}), {},
                  std::string(100, '9') + "\r\n"},
        tool_case{"hundred_digits_with_carry", crlf({hundred_nines.c_str(), hundred_nines.c_str()}), {},
                  "1" + std::string(99, '9') + "8\r\n"},
        tool_case{"output_replaced", crlf({"1", "2"}), old_output, "3\r\n"},
        tool_case{"line_too_long", crlf({std::string(101, '1').c_str(), "2"}), old_output, old_output, 201},
        tool_case{"second_line_too_long", crlf({"2", std::string(101, '1').c_str()}), old_output, old_output, 201},
        tool_case{"bare_line_feeds_too_long", std::string(60, '1') + "\n" + std::string(60, '2') + "\n", old_output,
                  old_output, 201},
        tool_case{"missing_input", "", old_output, old_output, 2, "", setup_kind::no_input},
        tool_case{"input_is_directory", "", old_output, old_output, {21, 5}, "", setup_kind::input_is_directory},
        tool_case{"output_is_directory", crlf({"1", "2"}), {}, {}, {21, 5}, "", setup_kind::output_is_directory},
        tool_case{"disk_full", crlf({"1", "2"}), {}, {}, 28, "", setup_kind::output_is_full}),
    case_name());

TEST(bigsum, exact_for_random_addends_up_to_100_digits) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::size_t> length(0, 100);
    for (int round = 0; round < 20; ++round) {
        std::string a = random_digits(rng, length(rng));
        std::string b = random_digits(rng, length(rng));
        SCOPED_TRACE(a + " + " + b);
        scratch_dir dir;
        dir.write("long.txt", a + "\r\n" + b + "\r\n");
        run_result r = run_tool("bigsum", dir);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out + r.err, "");
        big sum = big(a) + big(b);
        EXPECT_EQ(dir.read("rez.txt"), sum.digits(std::max(a.size(), b.size())) + "\r\n");
    }
}

TEST(bigsum, never_needs_a_standard_handle) {
    scratch_dir dir;
    dir.write("long.txt", crlf({"40", "2"}));
    run_options none;
    none.input = input_kind::closed;
    none.output = output_kind::closed;
    run_result r = run_tool("bigsum", dir, none);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("rez.txt"), "42\r\n");
}

}  // namespace
}  // namespace e2e
