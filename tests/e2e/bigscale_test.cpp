// bigscale end to end: "long.dat" in, "long.sol" out.
#include <gtest/gtest.h>

#include <random>

#include "harness.h"
#include "oracle.h"

namespace e2e {
namespace {

const tool_info bigscale{"bigscale", "long.dat", "long.sol"};

class bigscale_cases : public ::testing::TestWithParam<tool_case> {};

TEST_P(bigscale_cases, run) { check_case(bigscale, GetParam()); }

const std::string old_output = "old result";

INSTANTIATE_TEST_SUITE_P(
    table, bigscale_cases,
    ::testing::Values(
        // The product, padded to the length of the number read.
        tool_case{"worked_example", crlf({"123", "45"}), {}, "5535"},
        tool_case{"top_element_in_full", crlf({"999", "99"}), {}, "98901"},
        tool_case{"leading_zeros_stay", crlf({"0042", "5"}), {}, "0210"},
        tool_case{"times_zero", crlf({"123", "0"}), {}, "000"},
        tool_case{"empty_first_line", crlf({"", "7"}), {}, ""},
        tool_case{"empty_file", "", {}, ""},
        tool_case{"non_digits_skipped", crlf({"1 234-5", "2"}), {}, "24690"},
        tool_case{"one_line_no_multiplier", "123 45", {}, "00000"},
        tool_case{"bare_line_feeds_join", "123\n45\n", {}, "00000"},
        tool_case{"multiplier_after_blanks", "12\r\n\r\n \t+3\r\n", {}, "36"},
        tool_case{"text_after_multiplier", crlf({"2", "45 abc", "junk"}), {}, "90"},
        tool_case{"hex_multiplier", crlf({"2", "$FF"}), {}, "510"},
        tool_case{"largest_multiplier", crlf({"1", "2147483647"}), {}, "2147483647"},
        tool_case{"ctrl_z_ends_data", "12\x1a\r\n5\r\n", {}, "00"},
        tool_case{"cr_alone_ends_line", "12\r3\r\n", {}, "36"},
        tool_case{"output_replaced", crlf({"2", "3"}), old_output, "6"},
        // Negative multipliers give the signed product.
        tool_case{"negative", crlf({"123", "-45"}), {}, "-5535"},
        tool_case{"negative_padded", crlf({"0042", "-5"}), {}, "-0210"},
        tool_case{"negative_zero_product", crlf({"000", "-7"}), {}, "000"},
        tool_case{"negative_empty_number", crlf({"", "-7"}), {}, ""},
        tool_case{"most_negative", crlf({"5", "-2147483648"}), {}, "-10737418240"},
        // Failures: the report and its number; the old output stays.
        tool_case{"joined_text", crlf({"2", "45abc"}), old_output, old_output, 106},
        tool_case{"multiplier_out_of_range", crlf({"2", "2147483648"}), old_output, old_output, 106},
        tool_case{"lone_sign", crlf({"2", "-"}), old_output, old_output, 106},
        tool_case{"missing_input", "", old_output, old_output, 2, "", setup_kind::no_input},
        tool_case{"missing_input_no_output", "", {}, {}, 2, "", setup_kind::no_input},
        tool_case{"input_is_directory", "", old_output, old_output, {21, 5}, "", setup_kind::input_is_directory},
        tool_case{"output_is_directory", crlf({"2", "3"}), {}, {}, {21, 5}, "", setup_kind::output_is_directory},
        tool_case{"disk_full", crlf({"2", "3"}), {}, {}, 28, "", setup_kind::output_is_full}),
    case_name());

std::string expected_product(const std::string& number, long long k) {
    big product = big(number) * big(k);
    std::string text = product.digits(number.size());
    return product.negative() ? "-" + text : text;
}

TEST(bigscale, exact_for_any_multiplier_and_length) {
    std::mt19937 rng(20261222);
    std::uniform_int_distribution<long long> any32(-2147483648LL, 2147483647LL);
    std::uniform_int_distribution<std::size_t> length(1, 1000);
    const long long edges[] = {0, 1, 9, 10, 214748364, 214748365, 2147483647, -1, -2147483648LL};
    for (int round = 0; round < 40; ++round) {
        std::string number = round < 9 ? std::string(1000, '9') : random_digits(rng, length(rng));
        long long k = round < 9 ? edges[round] : any32(rng);
        SCOPED_TRACE(::testing::Message() << number.size() << " digits times " << k);
        scratch_dir dir;
        dir.write("long.dat", number + "\r\n" + std::to_string(k) + "\r\n");
        run_result r = run_tool("bigscale", dir);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(dir.read("long.sol"), expected_product(number, k));
    }
}

TEST(bigscale, refuses_a_number_longer_than_its_room) {
    for (std::size_t n : {1000u, 1001u, 5000u}) {
        SCOPED_TRACE(n);
        scratch_dir dir;
        dir.write("long.dat", std::string(n, '7') + "\r\n3\r\n");
        dir.write("long.sol", "old");
        run_result r = run_tool("bigscale", dir);
        ASSERT_TRUE(r.exited);
        if (n <= 1000) {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(dir.read("long.sol"), expected_product(std::string(n, '7'), 3));
        } else {
            EXPECT_EQ(r.status, 201);
            EXPECT_TRUE(is_console_report(r.out, 201)) << r.out;
            EXPECT_EQ(dir.read("long.sol"), "old");
        }
    }
}

TEST(bigscale, failure_with_no_standard_output_still_ends_with_its_number) {
    scratch_dir dir;
    run_options closed_out;
    closed_out.output = output_kind::closed;
    run_result r = run_tool("bigscale", dir, closed_out);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(dir.read("long.sol"), std::nullopt);

    // A successful run never needs the standard output.
    dir.write("long.dat", crlf({"21", "2"}));
    r = run_tool("bigscale", dir, closed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("long.sol"), "42");
}

}  // namespace
}  // namespace e2e
