// SPDX-License-Identifier: MIT
// Bad input never crashes a tool: random bytes, heavy in digits and line
// ends, end every run of every tool of the table in order, with 0 or a
// failure that the input alone can cause, and with the status, output and
// trace that the tool's model (tests/support/tool_results.h) works out for
// the input.
#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "harness.h"
#include "tool_results.h"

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

// The run ended as the tool's model says it must for the input: 0, or a
// failure the input can cause with its report at the end of the report
// channel, nothing on the other channel, and the model's status, output and
// trace.
void check_run(const tool_facts& tool, const support::tool_model& model, const std::string& input,
               const scratch_dir& dir, const run_result& r) {
    ASSERT_TRUE(r.exited) << "signal " << r.status;
    const bool input_failure = r.status == 201 || (r.status == 106 && tool.integers);
    EXPECT_TRUE(r.status == 0 || input_failure) << r.status;
    const std::string& report_channel = tool.windowed ? r.err : r.out;
    EXPECT_EQ(tool.windowed ? r.out : r.err, "") << "nothing on the other channel";
    if (r.status == 0) {
        EXPECT_TRUE(dir.read(tool.output).has_value());
        if (!tool.console) {
            EXPECT_EQ(report_channel, "");
        }
    } else {
        EXPECT_EQ(dir.read(tool.output).has_value(), tool.partial && r.status == 201)
            << "only a tool that writes while it computes has its output when a number does not fit";
        if (tool.windowed) {
            EXPECT_TRUE(is_window_report(report_channel, r.status)) << report_channel;
        } else {
            const std::size_t size = console_report_shape(r.status).size();
            ASSERT_GE(report_channel.size(), size);
            EXPECT_TRUE(tool.console || report_channel.size() == size) << "only a trace comes before the report";
            EXPECT_TRUE(is_console_report(report_channel.substr(report_channel.size() - size), r.status));
        }
    }
    EXPECT_TRUE(dir.read(tool.input) == input) << "the input changed";
    if (support::fault wrong = model.result_fault(input, r.status, r.out, dir.read(tool.output)))
        ADD_FAILURE() << wrong;
}

// A row per tool, so that each runs on its own and a tool's rows can run
// beside the others'. The inputs of all the tools come from one stream,
// drawn in the table's order: each row draws those of the tools before its
// own without running them, so that a tool gets the same 25 inputs whether
// its row runs alone or with the others.
class random_garbage : public ::testing::TestWithParam<tool_facts> {};

// Every tool, bigpow too: an input that the model says bigpow takes minutes
// over by design (a base of -1, 0 or 1 with an exponent in the millions) is
// drawn again.
TEST_P(random_garbage, every_run_ends_in_order) {
    const tool_facts& tool = GetParam();
    std::mt19937 rng(99);
    for (const tool_facts& drawn : tool_table::all_tools) {
        const support::tool_model* model = support::model_of(drawn.name);
        if (model == nullptr) {
            if (std::string_view(drawn.name) == tool.name)
                ADD_FAILURE() << tool.name << " has no model in tests/support/tool_results.h";
            continue;
        }
        for (int round = 0; round < 25; ++round) {
            std::string input = garbage(rng);
            while (model->too_slow(input)) input = garbage(rng);
            if (std::string_view(drawn.name) != tool.name) continue;
            SCOPED_TRACE(::testing::Message() << tool.name << " on " << ::testing::PrintToString(input.substr(0, 60)));
            scratch_dir dir;
            dir.write(tool.input, input);
            run_result r = run_tool(tool.name, dir);
            check_run(tool, *model, input, dir, r);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(tools, random_garbage, ::testing::ValuesIn(tool_table::all_tools), tool_row_name());

// Bytes above 127 (as in UTF-8 text) before each of two digits of a line,
// a run of them longer on each line than on the one before, so that a scan
// that starts on them (at the line's start or after the first digit) finds
// the digit in every place of a machine word: each tool reads the lines as
// its model does.
TEST(garbage, every_tool_reads_digits_after_bytes_above_127_in_every_place) {
    for (const tool_facts& tool : tool_table::all_tools) {
        const support::tool_model* model = support::model_of(tool.name);
        ASSERT_NE(model, nullptr) << tool.name << " has no model in tests/support/tool_results.h";
        for (char high : {'\x80', '\xe9'}) {
            std::string input;
            for (std::size_t lead = 0; lead <= 20; ++lead)
                input += std::string(lead, high) + std::to_string(lead % 10) + std::string(lead, high) +
                         std::to_string((lead + 3) % 10) + (lead % 2 == 0 ? "\r\n" : "\n");
            if (model->too_slow(input)) continue;
            SCOPED_TRACE(::testing::Message() << tool.name << " after bytes " << static_cast<int>(high & 0xFF));
            scratch_dir dir;
            dir.write(tool.input, input);
            run_result r = run_tool(tool.name, dir);
            check_run(tool, *model, input, dir, r);
        }
    }
}

// 100 MB of blanks, tabs and bare line feeds: no line ends for at_eoln and no
// token, so every tool reads the whole file and ends normally, with what its
// model gives for no number at all: "" from bigscale, bigprod and permcount,
// a line end alone from bigsum, 1 from bigpow. A row per tool.
class blank_garbage : public ::testing::TestWithParam<tool_facts> {};

TEST_P(blank_garbage, of_100_mb_is_read_to_its_end) {
    const tool_facts& tool = GetParam();
    std::string blanks;
    blanks.reserve(100u << 20);
    while (blanks.size() < (100u << 20)) blanks += " \t \n";
    const support::tool_model* model = support::model_of(tool.name);
    ASSERT_NE(model, nullptr) << "no model in tests/support/tool_results.h";
    scratch_dir dir;
    dir.write(tool.input, blanks);
    run_result r = run_tool(tool.name, dir);
    ASSERT_TRUE(r.exited) << "signal " << r.status;
    EXPECT_EQ(r.status, 0);
    check_run(tool, *model, blanks, dir, r);
}

INSTANTIATE_TEST_SUITE_P(tools, blank_garbage, ::testing::ValuesIn(tool_table::all_tools), tool_row_name());

}  // namespace
}  // namespace e2e
