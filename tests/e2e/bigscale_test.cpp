// SPDX-License-Identifier: MIT
// bigscale end to end: its input file in, its output file out (both named in
// tools/table.txt).
#include <gtest/gtest.h>

#include <random>

#include "harness.h"
#include "exact.h"

namespace e2e {
namespace {

constexpr const tool_facts& bigscale = tool_named("bigscale");

class bigscale_cases : public ::testing::TestWithParam<tool_case> {};

TEST_P(bigscale_cases, run) { check_case(bigscale, GetParam()); }

const std::string old_output = "old result";

// The product as bigscale writes it: signed, padded to the number's length.
std::string expected_product(const std::string& number, long long k) {
    return support::signed_padded(support::value_of(number) * mpz_class(static_cast<long>(k)), number.size());
}

INSTANTIATE_TEST_SUITE_P(
    table, bigscale_cases,
    ::testing::Values(
        // The product, padded to the length of the number read.
        tool_case{.name = "worked_example", .input = crlf({"123", "45"}), .output_after = "5535"},
        tool_case{.name = "top_element_in_full", .input = crlf({"999", "99"}), .output_after = "98901"},
        tool_case{.name = "leading_zeros_stay", .input = crlf({"0042", "5"}), .output_after = "0210"},
        tool_case{.name = "times_zero", .input = crlf({"123", "0"}), .output_after = "000"},
        tool_case{.name = "empty_first_line", .input = crlf({"", "7"}), .output_after = ""},
        tool_case{.name = "empty_file", .input = "", .output_after = ""},
        tool_case{.name = "non_digits_skipped", .input = crlf({"1 234-5", "2"}), .output_after = "24690"},
        tool_case{.name = "one_line_no_multiplier", .input = "123 45", .output_after = "00000"},
        tool_case{.name = "bare_line_feeds_join", .input = "123\n45\n", .output_after = "00000"},
        tool_case{.name = "multiplier_after_blanks", .input = "12\r\n\r\n \t+3\r\n", .output_after = "36"},
        tool_case{.name = "text_after_multiplier", .input = crlf({"2", "45 abc", "junk"}), .output_after = "90"},
        tool_case{.name = "hex_multiplier", .input = crlf({"2", "$FF"}), .output_after = "510"},
        tool_case{.name = "largest_multiplier", .input = crlf({"1", "2147483647"}), .output_after = "2147483647"},
        tool_case{.name = "ctrl_z_ends_data", .input = "12\x1a\r\n5\r\n", .output_after = "00"},
        tool_case{.name = "cr_alone_ends_line", .input = "12\r3\r\n", .output_after = "36"},
        tool_case{.name = "output_replaced", .input = crlf({"2", "3"}), .output_before = old_output,
                  .output_after = "6"},
        // Negative multipliers give the signed product.
        tool_case{.name = "negative", .input = crlf({"123", "-45"}), .output_after = "-5535"},
        tool_case{.name = "negative_padded", .input = crlf({"0042", "-5"}), .output_after = "-0210"},
        tool_case{.name = "negative_zero_product", .input = crlf({"000", "-7"}), .output_after = "000"},
        tool_case{.name = "negative_empty_number", .input = crlf({"", "-7"}), .output_after = ""},
        tool_case{.name = "most_negative", .input = crlf({"5", "-2147483648"}), .output_after = "-10737418240"},
        // The number fills its room of 1000 digits; one more is a failure.
        tool_case{.name = "number_of_1000_digits", .input = std::string(1000, '7') + "\r\n3\r\n",
                  .output_before = old_output, .output_after = expected_product(std::string(1000, '7'), 3)},
        // Failures: the report and its number; the old output stays.
        tool_case{.name = "number_of_1001_digits", .input = std::string(1001, '7') + "\r\n3\r\n",
                  .output_before = old_output, .output_after = old_output, .status = 201},
        tool_case{.name = "number_of_5000_digits", .input = std::string(5000, '7') + "\r\n3\r\n",
                  .output_before = old_output, .output_after = old_output, .status = 201},
        tool_case{.name = "joined_text", .input = crlf({"2", "45abc"}), .output_before = old_output,
                  .output_after = old_output, .status = 106},
        tool_case{.name = "multiplier_out_of_range", .input = crlf({"2", "2147483648"}), .output_before = old_output,
                  .output_after = old_output, .status = 106},
        tool_case{.name = "lone_sign", .input = crlf({"2", "-"}), .output_before = old_output,
                  .output_after = old_output, .status = 106},
        tool_case{.name = "missing_input", .output_before = old_output, .output_after = old_output,
                  .status = 2, .setup = setup_kind::no_input},
        tool_case{.name = "missing_input_no_output", .status = 2, .setup = setup_kind::no_input},
        tool_case{.name = "input_is_directory", .output_before = old_output, .output_after = old_output,
                  .status = {21, 5}, .setup = setup_kind::input_is_directory},
        tool_case{.name = "output_is_directory", .input = crlf({"2", "3"}), .status = {21, 5},
                  .setup = setup_kind::output_is_directory},
        tool_case{.name = "disk_full", .input = crlf({"2", "3"}), .status = 28, .setup = setup_kind::output_is_full}),
    case_name());

TEST(bigscale, exact_for_any_multiplier_and_length) {
    std::mt19937 rng(20261222);
    std::uniform_int_distribution<long long> any32(-2147483648LL, 2147483647LL);
    std::uniform_int_distribution<std::size_t> length(1, 1000);
    const long long edges[] = {0, 1, 9, 10, 214748364, 214748365, 2147483647, -1, -2147483648LL};
    for (int round = 0; round < 40; ++round) {
        std::string number = round < 9 ? std::string(1000, '9') : support::random_digits(rng, length(rng));
        long long k = round < 9 ? edges[round] : any32(rng);
        SCOPED_TRACE(::testing::Message() << number.size() << " digits times " << k);
        scratch_dir dir;
        dir.write(bigscale.input, number + "\r\n" + std::to_string(k) + "\r\n");
        run_result r = run_tool(bigscale.name, dir);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(dir.read(bigscale.output), expected_product(number, k));
    }
}

}  // namespace
}  // namespace e2e
