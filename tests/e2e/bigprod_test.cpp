// bigprod end to end: "long3.dat" in, "long3.sol" out.
#include <gtest/gtest.h>

#include <random>

#include "harness.h"
#include "oracle.h"

namespace e2e {
namespace {

const tool_info bigprod{"bigprod", "long3.dat", "long3.sol"};

class bigprod_cases : public ::testing::TestWithParam<tool_case> {};

TEST_P(bigprod_cases, run) { check_case(bigprod, GetParam()); }

const std::string old_output = "old product";

INSTANTIATE_TEST_SUITE_P(
    table, bigprod_cases,
    ::testing::Values(
        tool_case{"worked_example", crlf({"123", "45"}), {}, "5535"},
        tool_case{"full_length", crlf({"99", "99"}), {}, "9801"},
        tool_case{"zero_padded_to_a_plus_b_minus_1", crlf({"12", "0"}), {}, "00"},
        tool_case{"zero_times_zero", crlf({"0", "0"}), {}, "0"},
        tool_case{"leading_zeros_first", crlf({"00", "5"}), {}, "00"},
        tool_case{"leading_zeros_second", crlf({"5", "00"}), {}, "00"},
        tool_case{"leading_zeros_kept", crlf({"007", "3"}), {}, "021"},
        tool_case{"second_over_lines", crlf({"123", "4", "5"}), {}, "5535"},
        tool_case{"signs_and_blanks_skipped", crlf({"-12", "+3"}), {}, "36"},
        tool_case{"line_one_only", crlf({"123"}), {}, ""},
        tool_case{"line_one_without_line_end", "123", {}, ""},
        tool_case{"no_digit_after_line_one", crlf({"123", "abc"}), {}, ""},
        tool_case{"empty_first_line", crlf({"", "45"}), {}, "0"},
        tool_case{"empty_first_line_one_digit", crlf({"", "7"}), {}, ""},
        tool_case{"empty_file", "", {}, ""},
        tool_case{"bare_line_feeds", "123\n45\n", {}, ""},
        tool_case{"ctrl_z_ends_second", "12\r\n3\x1a" "4\r\n", {}, "36"},
        tool_case{"ctrl_z_in_first_line", "12\x1a\r\n3\r\n", {}, ""},
        tool_case{"output_replaced", crlf({"6", "7"}), old_output, "42"},
        tool_case{"missing_input", "", old_output, old_output, 2, "", setup_kind::no_input},
        tool_case{"input_is_directory", "", old_output, old_output, {21, 5}, "", setup_kind::input_is_directory},
        tool_case{"output_is_directory", crlf({"2", "3"}), {}, {}, {21, 5}, "", setup_kind::output_is_directory},
        tool_case{"disk_full", crlf({"2", "3"}), {}, {}, 28, "", setup_kind::output_is_full}),
    case_name());

// The product as bigprod writes it: padded to a + b - 1 digits.
std::string expected_product(const std::string& a, const std::string& b) {
    if (b.empty()) return "";
    return (big(a) * big(b)).digits(a.size() + b.size() - 1);
}

TEST(bigprod, exact_for_every_pair_of_lengths_up_to_1000) {
    std::mt19937 rng(31);
    std::uniform_int_distribution<std::size_t> length(1, 1000);
    struct pair {
        std::string a, b;
    };
    std::vector<pair> pairs = {
        {std::string(1000, '9'), std::string(1000, '9')},
        {std::string(1000, '9'), "9"},
        {"1", std::string(1000, '0')},
        {std::string(999, '0') + "1", std::string(1000, '9')},
    };
    for (int i = 0; i < 16; ++i) pairs.push_back({random_digits(rng, length(rng)), random_digits(rng, length(rng))});
    for (const pair& p : pairs) {
        SCOPED_TRACE(::testing::Message() << p.a.size() << " by " << p.b.size() << " digits");
        scratch_dir dir;
        // The second number spread over lines of 70 digits.
        std::string second;
        for (std::size_t at = 0; at < p.b.size(); at += 70) second += p.b.substr(at, 70) + "\r\n";
        dir.write("long3.dat", p.a + "\r\n" + second);
        run_result r = run_tool("bigprod", dir);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(dir.read("long3.sol"), expected_product(p.a, p.b));
    }
}

TEST(bigprod, refuses_a_factor_longer_than_1000_digits) {
    for (bool in_second : {false, true}) {
        SCOPED_TRACE(in_second ? "second" : "first");
        scratch_dir dir;
        std::string too_long(1001, '3');
        dir.write("long3.dat", in_second ? "12\r\n" + too_long : too_long + "\r\n12");
        dir.write("long3.sol", "old");
        run_result r = run_tool("bigprod", dir);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 201);
        EXPECT_TRUE(is_console_report(r.out, 201)) << r.out;
        EXPECT_EQ(dir.read("long3.sol"), "old");
    }
}

}  // namespace
}  // namespace e2e
