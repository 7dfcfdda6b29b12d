// SPDX-License-Identifier: MIT
// The edges of the tools' input and capacity, end to end: bytes a tool must
// pass over or stop at (also where a read block of 4096 bytes ends), the
// exact line and step where a result no longer fits, and the mode of a new
// output file. The standard handles: handles_test.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "expected.h"
#include "harness.h"

namespace e2e {
namespace {

constexpr const tool_facts& bigprod = tool_named("bigprod");
constexpr const tool_facts& permcount = tool_named("permcount");
constexpr const tool_facts& bigscale = tool_named("bigscale");
constexpr const tool_facts& bigsum = tool_named("bigsum");
constexpr const tool_facts& bigpow = tool_named("bigpow");

// The size of one read from a file; the rows put bytes on either side of
// its end.
constexpr std::size_t block = 4096;

std::string blanks(std::size_t n) { return std::string(n, ' '); }

struct tool_row {
    const tool_facts* info;
    tool_case c;
};
void PrintTo(const tool_row& r, std::ostream* os) { *os << r.c.name; }

struct row_name {
    std::string operator()(const ::testing::TestParamInfo<tool_row>& row) const { return row.param.c.name; }
};

class byte_edges : public ::testing::TestWithParam<tool_row> {};

TEST_P(byte_edges, run) { check_case(*GetParam().info, GetParam().c); }

const std::string old = "old output";

// The expected results are worked out by hand from the text rules: a token
// is the bytes above 32, an integer a sign and decimal digits or a prefix
// and the hexadecimal digits 0-9 A-F a-f; digits of a long number are 0-9
// and every other byte is passed over; CR ends a line for a digit run, LF
// for a skipped line, 26 or the end of the file the data.
INSTANTIATE_TEST_SUITE_P(
    table, byte_edges,
    ::testing::Values(
        // The neighbours of the hexadecimal digit ranges are no digits.
        tool_row{&permcount, {"hex_g", "$g\r\n", old, old, 106}},
        tool_row{&permcount, {"hex_upper_g", "$G\r\n", old, old, 106}},
        tool_row{&permcount, {"hex_backquote", "$`\r\n", old, old, 106}},
        tool_row{&permcount, {"hex_at_sign", "$@\r\n", old, old, 106}},
        tool_row{&permcount, {"hex_colon", "$:\r\n", old, old, 106}},
        tool_row{&permcount, {"hex_slash", "$/\r\n", old, old, 106}},
        tool_row{&permcount, {"hex_f", "$f\r\n", {}, table_to(15)}},
        tool_row{&permcount, {"hex_upper_e", "$E\r\n", {}, table_to(14)}},
        tool_row{&permcount, {"hex_a", "$a\r\n", {}, table_to(10)}},
        tool_row{&permcount, {"hex_9", "$9\r\n", {}, table_to(9)}},
        tool_row{&permcount, {"hex_0", "$0\r\n", old, ""}},
        // ... and of the decimal digits.
        tool_row{&permcount, {"decimal_colon", "1:\r\n", old, old, 106}},
        tool_row{&permcount, {"decimal_slash", "1/\r\n", old, old, 106}},
        tool_row{&permcount, {"decimal_0_and_9", "09\r\n", {}, table_to(9)}},
        // A token is every byte above 32: 33 belongs to it, 32 and below end it.
        tool_row{&permcount, {"exclamation_mark_in_token", "3!\r\n", old, old, 106}},
        tool_row{&permcount, {"exclamation_mark_first", "!3\r\n", old, old, 106}},
        tool_row{&permcount, {"blank_ends_token", "3 !\r\n", {}, table_to(3)}},
        tool_row{&permcount, {"control_byte_ends_token", std::string("3\x01!\r\n"), {}, table_to(3)}},
        tool_row{&permcount, {"nul_and_controls_skipped", std::string("\0\x1f \x01" "3\r\n", 7), {}, table_to(3)}},
        tool_row{&permcount, {"ctrl_z_ends_token", "2\x1a" "5\r\n", {}, table_to(2)}},
        // A lone sign is no integer, also where the token before it was
        // longer (its bytes are no part of the next token).
        tool_row{&bigpow, {"lone_sign_after_a_hex_base", "0x5 -\r\n", old, old, 106}},
        tool_row{&bigpow, {"lone_sign_after_a_prefix", "0x -\r\n", old, old, 106}},
        // Digits of a long number: the neighbours of 0-9 and a NUL are passed over.
        tool_row{&bigscale, {"colon_and_slash_in_number", "1/2:3\r\n2\r\n", {}, "246"}},
        tool_row{&bigscale, {"nul_in_number", std::string("1\0" "2\r\n3\r\n", 8), {}, "36"}},
        // skip_line passes over a NUL and ends at the LF.
        tool_row{&bigsum, {"nul_in_skipped_line", std::string("1\r\0" "9\n1\r", 7), {}, "2\r\n"}},
        // Read-block edges: a NUL as the first byte of the second block is
        // a byte like any other.
        tool_row{&bigprod, {"nul_first_in_block", "2\r\n5" + blanks(block - 4) + std::string(1, '\0') + "3", {}, "106"}},
        // A short last block leaves bytes of the block before in the buffer:
        // none of them is read again (here an LF that would end the line).
        tool_row{&bigsum, {"short_last_block", "123\n5" + blanks(block - 5) + "\r  ", {}, "1235\r\n"}},
        tool_row{&bigprod, {"digits_at_the_end_of_a_short_block", "21234567890\r\n" + blanks(block - 13) + " 5", {},
                            "106172839450"}},
        tool_row{&bigprod, {"fifteen_digits_ending_a_short_block",
                            "21234567890123456789\r\n" + blanks(block - 22) + " " + std::string(15, '1'), {},
                            "2359396432235937283825789986282579"}},
        tool_row{&bigscale, {"cr_first_in_block", "12" + blanks(block - 2) + "\r\n3\r\n", {}, "36"}},
        tool_row{&bigprod, {"ctrl_z_first_in_block", "2\r\n3" + blanks(block - 4) + "\x1a" "4", {}, "6"}},
        tool_row{&bigscale, {"token_across_blocks", "2\r\n" + blanks(block - 4) + "123\r\n", {}, "246"}},
        tool_row{&bigprod, {"digits_across_blocks", blanks(block - 3) + "123456\r\n7", {}, "864192"}},
        tool_row{&bigsum, {"lf_last_in_block", "1\r" + std::string(block - 3, '9') + "\n2\r\n", {}, "3\r\n"}},
        tool_row{&bigsum, {"lf_first_in_block", "1\r" + std::string(block - 2, '9') + "\n2\r\n", {}, "3\r\n"}}),
    row_name());

// Capacity: a long number has room for 1000 elements, and a top element
// holds up to 2147483647. Worked out with a model of the multiplication
// (64-bit steps; a final carry kept whole when it fits 32 bits, otherwise
// split off a digit at a time) checked against the exact powers: the table
// of factorials has room for 453!, and the powers of 10, 11, 99 and
// 2147483647 for the exponents 999, 968, 505 and 108.
std::vector<tool_row> capacity_rows() {
    std::vector<tool_row> rows = {
        {&permcount, {"permcount_453_fits", "453\r\n", {}, table_to(453)}},
        {&permcount, {"permcount_454_stops_after_453", "454\r\n", old, table_to(453), 201}},
        {&permcount, {"permcount_600_stops_after_453", "600\r\n", old, table_to(453), 201}},
        // bigscale's number has room for 1000 digits, whatever the product would need.
        {&bigscale, {"bigscale_1000_digits_fit", std::string(1000, '7') + "\r\n1\r\n", old, std::string(1000, '7')}},
        {&bigscale, {"bigscale_1001_digits_do_not", std::string(1001, '7') + "\r\n1\r\n", old, old, 201}},
    };
    struct edge {
        const char* fits;
        const char* stops;
        long long base;
        int last;
    };
    static const edge edges[] = {
        {"bigpow_10_to_999_fits", "bigpow_10_stops_at_1000", 10, 999},
        {"bigpow_11_to_968_fits", "bigpow_11_stops_at_969", 11, 968},
        {"bigpow_99_to_505_fits", "bigpow_99_stops_at_506", 99, 505},
        {"bigpow_2147483647_to_108_fits", "bigpow_2147483647_stops_at_109", 2147483647, 108},
        {"bigpow_minus_7_to_1183_fits", "bigpow_minus_7_stops_at_1184", -7, 1183},
    };
    for (const edge& e : edges) {
        std::string base = std::to_string(e.base);
        rows.push_back({&bigpow, {e.fits, base + " " + std::to_string(e.last) + "\r\n", old, power_of(e.base, e.last), 0,
                                  trace_of(e.base, e.last)}});
        rows.push_back({&bigpow, {e.stops, base + " " + std::to_string(e.last + 1) + "\r\n", old, old, 201,
                                  trace_of(e.base, e.last)}});
    }
    return rows;
}

class capacity_edges : public ::testing::TestWithParam<tool_row> {};

TEST_P(capacity_edges, run) { check_case(*GetParam().info, GetParam().c); }

INSTANTIATE_TEST_SUITE_P(table, capacity_edges, ::testing::ValuesIn(capacity_rows()), row_name());

// A new output file may be read and written by everyone the umask lets,
// and run by nobody.
TEST(output_file, is_created_with_the_mode_the_umask_leaves_of_read_and_write) {
    SKIP_WITHOUT_POSIX_FIXTURE("the mode bits of a POSIX file");
    mode_t mask = ::umask(0);
    ::umask(mask);
    for (const tool_facts& tool : tool_table::all_tools) {
        SCOPED_TRACE(tool.name);
        scratch_dir dir;
        dir.write(tool.input, example_of(tool).input);
        run_result r = run_tool(tool.name, dir);
        ASSERT_TRUE(r.exited);
        ASSERT_EQ(r.status, 0);
        struct stat st;
        ASSERT_EQ(::stat(dir.file(tool.output).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
    }
}

}  // namespace
}  // namespace e2e
