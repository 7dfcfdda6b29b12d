// SPDX-License-Identifier: MIT
// bigpow end to end: its input file in, the trace on the console, its output
// file out after the last step (the files named in tools/table.txt). Its
// waits on a pipe, a terminal and a Windows console: waits_test.cpp.
#include <gtest/gtest.h>

#include "expected.h"
#include "harness.h"

namespace e2e {
namespace {

// Each table row below is one tool_case, which the fixture passes to check_case along with the
// facts bound here. The expected console text is the powers from the first up to the exponent with
// nothing between them; the expected output file holds the last power alone, or 1 when the
// exponent is 0 or less. Rows with short results spell these texts out, and power_case computes
// them for the long ones.
constexpr const tool_facts& bigpow = tool_named("bigpow");

// For results too long to write by hand: 2 to the 3321st has 1000 digits. base is a long long so
// that -2147483648 can be passed and negated without overflow.
tool_case power_case(const char* name, long long base, int exponent) {
    // power_case("two_to_the_3321st", 2, 3321) gives the input "2 3321\r\n". Designated
    // initializers must follow the order in which tool_case declares its fields; those left out
    // keep their defaults.
    return tool_case{.name = name, .input = std::to_string(base) + " " + std::to_string(exponent) + "\r\n",
                     .output_after = power_of(base, exponent), .console = trace_of(base, exponent)};
}

// bytes arrives as a std::string, so a literal passed here ends at its first zero byte. Byte 26
// passes through unchanged, which ctrl_z_ends_the_waits relies on.
run_options stdin_bytes(const std::string& bytes) {
    run_options o;
    o.input = input_kind::bytes;
    o.input_bytes = bytes;
    return o;
}

class bigpow_cases : public ::testing::TestWithParam<tool_case> {};

TEST_P(bigpow_cases, run) { check_case(bigpow, GetParam()); }

// Rows that expect this text again after the run show that the failure came before the output was
// touched. exponent_zero uses it the other way: "1" is shorter than the old text, so any remainder
// of it would show.
const std::string old_output = "old power";

// Several rows sit on a limit. 2 to the 3322nd has 1001 digits, so too_many_digits expects the
// trace up to the 3321st power and then 201. The digits 2147483648 are refused with 106 in
// base_out_of_range but accepted behind a minus sign in most_negative_base, as convert_int_token
// allows a negative number one more. disk_full and output_is_directory expect the full trace
// "248", because the output file comes last. no_standard_input expects just "2": the first power
// is written before the closed input is noticed.
INSTANTIATE_TEST_SUITE_P(
    table, bigpow_cases,
    ::testing::Values(
        tool_case{.name = "worked_example", .input = crlf({"2", "10"}), .output_after = "1024",
                  .console = "2481632641282565121024"},
        tool_case{.name = "top_element_grows", .input = crlf({"99", "3"}), .output_after = "970299",
                  .console = "999801970299"},
        tool_case{.name = "one_line_and_text_after", .input = "2 4 junk\r\nmore\r\n", .output_after = "16",
                  .console = "24816"},
        tool_case{.name = "exponent_zero", .input = crlf({"5", "0"}), .output_before = old_output, .output_after = "1"},
        tool_case{.name = "exponent_negative", .input = crlf({"5", "-3"}), .output_after = "1"},
        tool_case{.name = "empty_file", .input = "", .output_after = "1"},
        tool_case{.name = "base_only", .input = crlf({"7"}), .output_after = "1"},
        tool_case{.name = "exponent_one", .input = crlf({"7", "1"}), .output_after = "7", .console = "7"},
        tool_case{.name = "base_zero", .input = crlf({"0", "3"}), .output_after = "0", .console = "000"},
        tool_case{.name = "base_one", .input = crlf({"1", "4"}), .output_after = "1", .console = "1111"},
        tool_case{.name = "base_ten", .input = crlf({"10", "3"}), .output_after = "1000", .console = "101001000"},
        tool_case{.name = "hex_tokens", .input = crlf({"$2", "0x3"}), .output_after = "8", .console = "248"},
        power_case("largest_base_once", 2147483647, 1),
        power_case("largest_base_squared", 2147483647, 2),
        power_case("eleven_to_the_300th", 11, 300),
        power_case("two_to_the_3321st", 2, 3321),
        // A negative base gives the signed power; a zero power has no sign.
        tool_case{.name = "negative_base", .input = crlf({"-2", "3"}), .output_after = "-8", .console = "-24-8"},
        tool_case{.name = "negative_base_even", .input = crlf({"-3", "2"}), .output_after = "9", .console = "-39"},
        tool_case{.name = "negative_base_exponent_zero", .input = crlf({"-2", "0"}), .output_after = "1"},
        tool_case{.name = "negative_ten", .input = crlf({"-10", "1"}), .output_after = "-10", .console = "-10"},
        power_case("most_negative_base", -2147483647LL - 1, 3),
        power_case("negative_base_many_steps", -7, 40),
        // How the standard input is given changes nothing in what is written.
        tool_case{.name = "waits_on_a_file_of_lines", .input = crlf({"3", "4"}), .output_after = "81",
                  .console = "392781", .options = stdin_bytes("a\r\nb\r\n")},
        tool_case{.name = "ctrl_z_ends_the_waits", .input = crlf({"3", "4"}), .output_after = "81", .console = "392781",
                  .options = stdin_bytes("\x1a\r\nb\r\n")},
        // Failures: no trace, or the trace so far and then the report.
        tool_case{.name = "joined_text", .input = crlf({"2", "3x"}), .output_before = old_output,
                  .output_after = old_output, .status = 106},
        tool_case{.name = "bad_base", .input = crlf({"2x", "3"}), .output_before = old_output,
                  .output_after = old_output, .status = 106},
        tool_case{.name = "base_out_of_range", .input = crlf({"2147483648", "3"}), .output_before = old_output,
                  .output_after = old_output, .status = 106},
        tool_case{.name = "missing_input", .output_before = old_output, .output_after = old_output,
                  .status = 2, .setup = setup_kind::no_input},
        tool_case{.name = "output_is_directory", .input = crlf({"2", "3"}), .status = {21, 5}, .console = "248",
                  .setup = setup_kind::output_is_directory},
        tool_case{.name = "disk_full", .input = crlf({"2", "3"}), .status = 28, .console = "248",
                  .setup = setup_kind::output_is_full},
        tool_case{.name = "too_many_digits", .input = crlf({"2", "3322"}), .output_before = old_output,
                  .output_after = old_output, .status = 201, .console = trace_of(2, 3321)},
        tool_case{.name = "no_standard_input", .input = crlf({"2", "3"}), .output_before = old_output,
                  .output_after = old_output, .status = 104, .console = "2",
                  .options = run_options{.input = input_kind::closed}}),
    case_name());

}  // namespace
}  // namespace e2e
