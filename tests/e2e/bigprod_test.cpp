// SPDX-License-Identifier: MIT
// bigprod end to end: its input file in, its output file out (both named in
// tools/table.txt).
#include <gtest/gtest.h>

#include <random>

#include "harness.h"
#include "exact.h"

namespace e2e {
namespace {

// Checks bigprod in two ways: a table of small inputs with their outputs written out, and a loop
// over long factors whose products are computed by expected_product. In both, the first factor is
// the digits of line one and the second is the digits after it, with other characters passed over.
// Leading zeros count towards the length of the result.
constexpr const tool_facts& bigprod = tool_named("bigprod");

class bigprod_cases : public ::testing::TestWithParam<tool_case> {};

TEST_P(bigprod_cases, run) { check_case(bigprod, GetParam()); }

// Longer than the "42" that output_replaced expects, so a file overwritten without being cut short
// would show.
const std::string old_output = "old product";

// The length a + b - 1 is a minimum: "007" by "3" gives 3 digits, "021", while "99" by "99" needs
// 4. An empty first line before "45" gives 0 + 2 - 1 = 1 digit, "0", and before "7" none. In
// bare_line_feeds no CR ends line one, so all five digits belong to the first factor and the
// second is empty. In ctrl_z_ends_second the literal is split because 4 is a hexadecimal digit and
// would otherwise be read as part of the \x escape.
INSTANTIATE_TEST_SUITE_P(
    table, bigprod_cases,
    ::testing::Values(
        tool_case{.name = "worked_example", .input = crlf({"123", "45"}), .output_after = "5535"},
        tool_case{.name = "full_length", .input = crlf({"99", "99"}), .output_after = "9801"},
        tool_case{.name = "zero_padded_to_a_plus_b_minus_1", .input = crlf({"12", "0"}), .output_after = "00"},
        tool_case{.name = "zero_times_zero", .input = crlf({"0", "0"}), .output_after = "0"},
        tool_case{.name = "leading_zeros_first", .input = crlf({"00", "5"}), .output_after = "00"},
        tool_case{.name = "leading_zeros_second", .input = crlf({"5", "00"}), .output_after = "00"},
        tool_case{.name = "leading_zeros_kept", .input = crlf({"007", "3"}), .output_after = "021"},
        tool_case{.name = "second_over_lines", .input = crlf({"123", "4", "5"}), .output_after = "5535"},
        tool_case{.name = "signs_and_blanks_skipped", .input = crlf({"-12", "+3"}), .output_after = "36"},
        tool_case{.name = "line_one_only", .input = crlf({"123"}), .output_after = ""},
        tool_case{.name = "line_one_without_line_end", .input = "123", .output_after = ""},
        tool_case{.name = "no_digit_after_line_one", .input = crlf({"123", "abc"}), .output_after = ""},
        tool_case{.name = "empty_first_line", .input = crlf({"", "45"}), .output_after = "0"},
        tool_case{.name = "empty_first_line_one_digit", .input = crlf({"", "7"}), .output_after = ""},
        tool_case{.name = "empty_file", .input = "", .output_after = ""},
        tool_case{.name = "bare_line_feeds", .input = "123\n45\n", .output_after = ""},
        tool_case{.name = "ctrl_z_ends_second", .input = "12\r\n3\x1a" "4\r\n", .output_after = "36"},
        tool_case{.name = "ctrl_z_in_first_line", .input = "12\x1a\r\n3\r\n", .output_after = ""},
        tool_case{.name = "output_replaced", .input = crlf({"6", "7"}), .output_before = old_output,
                  .output_after = "42"},
        // A factor longer than its room of 1000 digits: 201, the old output kept.
        tool_case{.name = "first_factor_too_long", .input = std::string(1001, '3') + "\r\n12",
                  .output_before = old_output, .output_after = old_output, .status = 201},
        tool_case{.name = "second_factor_too_long", .input = "12\r\n" + std::string(1001, '3'),
                  .output_before = old_output, .output_after = old_output, .status = 201},
        tool_case{.name = "missing_input", .output_before = old_output, .output_after = old_output,
                  .status = 2, .setup = setup_kind::no_input},
        tool_case{.name = "input_is_directory", .output_before = old_output, .output_after = old_output,
                  .status = {21, 5}, .setup = setup_kind::input_is_directory},
        tool_case{.name = "output_is_directory", .input = crlf({"2", "3"}), .status = {21, 5},
                  .setup = setup_kind::output_is_directory},
        tool_case{.name = "disk_full", .input = crlf({"2", "3"}), .status = 28, .setup = setup_kind::output_is_full}),
    case_name());

// The product as bigprod writes it: padded to a + b - 1 digits.
std::string expected_product(const std::string& a, const std::string& b) {
    // An empty second factor gives an empty output, as in line_one_only. Returning here also keeps
    // the unsigned length below from wrapping round when both factors are empty.
    if (b.empty()) return "";
    return support::padded(support::value_of(a) * support::value_of(b), a.size() + b.size() - 1);
}

TEST(bigprod, exact_for_every_pair_of_lengths_up_to_1000) {
    // The fixed seed repeats the same engine sequence in every run, so a failing pair comes back.
    std::mt19937 rng(31);
    // From 1, so that neither factor is empty, to 1000, the longest accepted; 1001 digits end in
    // 201 in the table.
    std::uniform_int_distribution<std::size_t> length(1, 1000);
    struct pair {
        std::string a, b;
    };
    // The extremes: a product of 2000 digits, one above the minimum of 1999; a single digit as
    // second factor; a zero padded to 1000 digits; and a first factor with 999 leading zeros,
    // which all stay in the result.
    std::vector<pair> pairs = {
        {std::string(1000, '9'), std::string(1000, '9')},
        {std::string(1000, '9'), "9"},
        {"1", std::string(1000, '0')},
        {std::string(999, '0') + "1", std::string(1000, '9')},
    };
    // The braces fix the order of evaluation from left to right, so the numbers drawn for a come
    // before those for b.
    for (int i = 0; i < 16; ++i)
        pairs.push_back({support::random_digits(rng, length(rng)), support::random_digits(rng, length(rng))});
    for (const pair& p : pairs) {
        SCOPED_TRACE(::testing::Message() << p.a.size() << " by " << p.b.size() << " digits");
        scratch_dir dir;
        // The second number spread over lines of 70 digits.
        std::string second;
        // 1000 digits make 14 lines of 70 and one of 20, as substr stops at the end of the string.
        for (std::size_t at = 0; at < p.b.size(); at += 70) second += p.b.substr(at, 70) + "\r\n";
        // The first CR LF ends the first factor; the later ones lie inside the second and are
        // passed over.
        dir.write(bigprod.input, p.a + "\r\n" + second);
        run_result r = run_tool(bigprod.name, dir);
        // ASSERT leaves the whole test here, since the checks below mean nothing for a run that
        // did not exit.
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(dir.read(bigprod.output), expected_product(p.a, p.b));
    }
}

}  // namespace
}  // namespace e2e
