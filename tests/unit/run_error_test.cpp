// SPDX-License-Identifier: MIT
// The failure path: the report's bytes, where it goes, and the exit status.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "fixtures.h"
#include "failure.h"
#include "run_error.h"
#include "text_file.h"

namespace {

std::string report(std::int32_t number, std::uint32_t place) {
    char text[report_length];
    format_report(number, place, text);
    // The length is given explicitly, so the text needs no NUL at its end.
    return std::string(text, report_length);
}

TEST(format_report, places_the_number_and_the_place_in_the_template) {
    struct row {
        std::int32_t number;
        std::uint32_t place;
        const char* text;
    };
    // The number is right-aligned in three columns and the place takes eight hexadecimal digits.
    // 258 is 256 + 2 and shows as 2, and -1 has all its low bits set and shows as 255. 256 shows
    // as 0 here, unlike in failure_status.
    const row rows[] = {
        {.number = 2, .place = 0, .text = "Runtime error   2 at 00000000"},
        {.number = 32, .place = 0x1234ABCD, .text = "Runtime error  32 at 1234ABCD"},
        {.number = 106, .place = 0xFF, .text = "Runtime error 106 at 000000FF"},
        {.number = 201, .place = 0xFFFFFFFF, .text = "Runtime error 201 at FFFFFFFF"},
        {.number = 258, .place = 0x10, .text = "Runtime error   2 at 00000010"},  // only the low 8 bits
        {.number = -1, .place = 0xA, .text = "Runtime error 255 at 0000000A"},
        {.number = 256, .place = 0, .text = "Runtime error   0 at 00000000"},
    };
    for (const row& r : rows) EXPECT_EQ(report(r.number, r.place), r.text);
}

TEST(failure_status, is_the_low_8_bits_and_never_0) {
    // 256 and 1280 (5 * 256) have low 8 bits of 0, which as an exit status would mean success, so
    // they become 255.
    const std::int32_t rows[][2] = {{2, 2}, {106, 106}, {255, 255}, {258, 2}, {-1, 255}, {256, 255}, {1280, 255}};
    for (const auto& r : rows) EXPECT_EQ(failure_status(r[0]), r[1]) << r[0];
}

TEST(place_code, names_the_line_and_the_file) {
    std::source_location here = std::source_location::current();
    // This must stay on a line of its own: the checks below need two places that differ in the
    // line and share the file.
    std::source_location next = std::source_location::current();
    EXPECT_EQ(place_code(here) & 0xFFFF, here.line());
    EXPECT_NE(place_code(here), place_code(next));
    EXPECT_EQ(place_code(here) >> 16, place_code(next) >> 16) << "one file, one high half";
}

TEST(place_code, tells_files_of_one_name_in_other_folders_apart) {
    std::uint32_t bigpow = place_code("/src/a/tools/bigpow/main.cpp", 40);
    std::uint32_t bigsum = place_code("/src/a/tools/bigsum/main.cpp", 40);
    // The line is 40 in both, so the difference has to come from the high half, and there from the
    // folder, as the file names are equal too.
    EXPECT_NE(bigpow, bigsum);
    EXPECT_EQ(bigpow, place_code("/elsewhere/tools/bigpow/main.cpp", 40)) << "the checkout's place does not count";
    EXPECT_EQ(bigpow, place_code("C:\\work\\tools\\bigpow\\main.cpp", 40)) << "either separator";
    EXPECT_EQ(bigpow & 0xFFFF, 40u);
}

// Known answers, worked out apart from the code: FNV-1a (32 bits) over the
// folder and the file's name, its halves combined by exclusive or into the
// high half, the line's low 16 bits in the low half. A report names the same
// place in every build and every release.
TEST(place_code, known_answers) {
    EXPECT_EQ(place_code("/src/tools/bigpow/main.cpp", 42), 0xF630002Au);
    EXPECT_EQ(place_code("C:\\src\\tools\\bigsum\\main.cpp", 7), 0x8C860007u);
    EXPECT_EQ(place_code("/src/core/text_file.cpp", 0x12345), 0xA5FE2345u);
    // A bare file name without any folder gives a code as well.
    EXPECT_EQ(place_code("main.cpp", 1), 0xAF930001u);
}

// Runs body in a child with its standard output and error sent to files,
// and returns what they received; the child's exit status must be status.
class report_capture : public ::testing::Test {
protected:
    unit::scratch dir;
    // Both paths are built from dir, so dir must be declared before them.
    std::string out_path = dir.path("stdout");
    std::string err_path = dir.path("stderr");

    void redirect() const {
        int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // This is called inside the block of a death test, so only the child's standard handles
        // change. O_TRUNC lets a test with several rounds start each one with empty files.
        dup2(out, 1);
        dup2(err, 2);
    }
    std::string out() const { return dir.read("stdout"); }
    std::string err() const { return dir.read("stderr"); }
};

using run_error_death = report_capture;

TEST_F(run_error_death, console_tool_writes_the_message_a_nul_and_cr_lf) {
    // The place is taken before the child runs, so that the child's report and the expected text
    // use the same line.
    std::source_location where = std::source_location::current();
    EXPECT_EXIT(
        {
            redirect();
            start_console_tool();
            run_error(2, where);
        },
        ::testing::ExitedWithCode(2), "");
    // The NUL is added as a string of length 1, because in a plain literal it would end the text
    // there.
    EXPECT_EQ(out(), report(2, place_code(where)) + std::string(1, '\0') + "\r\n");
    // The report is 29 characters long, and the NUL, CR and LF make 32.
    EXPECT_EQ(out().size(), 32u);
}

TEST_F(run_error_death, exit_status_is_the_low_8_bits_and_never_0) {
    const std::int32_t rows[][2] = {{0x1FF, 255}, {1280, 255}, {258, 2}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r[0]);
        EXPECT_EXIT(
            {
                redirect();
                start_console_tool();
                run_error(r[0]);
            },
            ::testing::ExitedWithCode(r[1]), "");
        // The first 21 characters end just before the place, which is left out because run_error
        // is called here without one. The number shown is the exit status: 1280 reports 255, where
        // format_report alone would give 0.
        EXPECT_EQ(out().substr(0, 21), report(r[1], 0).substr(0, 21));
    }
}

TEST_F(run_error_death, console_text_still_buffered_comes_first) {
    EXPECT_EXIT(
        {
            redirect();
            start_console_tool();
            write_str(console_out, "24816");
            end_write(console_out);  // a disk file: still buffered
            run_error(32);
        },
        ::testing::ExitedWithCode(32), "");
    // The 5 characters of console text come before the 21 of the report that precede its place, so
    // the buffer has to be written out before the message.
    EXPECT_EQ(out().substr(0, 5 + 21), "24816Runtime error  32 at ");
}

TEST_F(run_error_death, windowed_tool_reports_on_standard_error_only) {
    std::source_location where = std::source_location::current();
    EXPECT_EXIT(
        {
            redirect();
            start_windowed_tool();
            run_error(2, where);
        },
        ::testing::ExitedWithCode(2), "");
    // Unlike the console report, this one has no NUL before the CR and LF.
    EXPECT_EQ(err(), report(2, place_code(where)) + "\r\n");
    EXPECT_EQ(out(), "");
}

TEST_F(run_error_death, the_tools_own_files_are_neither_written_out_nor_closed) {
    std::string data = dir.path("data");
    EXPECT_EXIT(
        {
            redirect();
            start_console_tool();
            static text_file f;
            open_write(f, data.c_str());
            write_str(f, "lost");
            run_error(5);
        },
        ::testing::ExitedWithCode(5), "");
    EXPECT_EQ(dir.read("data"), "") << "the file exists, its buffered text is lost";
}

TEST_F(run_error_death, io_check_ends_the_tool_only_when_a_failure_is_pending) {
    clear_failure();
    // This call runs in the test program itself, so ending the tool here would end the whole run.
    io_check();  // nothing pending: returns
    std::source_location where = std::source_location::current();
    EXPECT_EXIT(
        {
            redirect();
            start_console_tool();
            record_failure(106);
            io_check(where);
        },
        ::testing::ExitedWithCode(106), "");
    // The report names the line handed to io_check, not the one where the failure was recorded.
    EXPECT_EQ(out(), report(106, place_code(where)) + std::string(1, '\0') + "\r\n");
}

TEST_F(run_error_death, end_tool_writes_out_the_console_and_ends_with_0) {
    // Nothing in the block writes out the console's buffer before end_tool, so the text can arrive
    // only through it.
    EXPECT_EXIT(
        {
            redirect();
            start_console_tool();
            write_str(console_out, "1024");
            end_tool();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(out(), "1024");
}

TEST_F(run_error_death, end_tool_reports_a_console_that_cannot_be_written) {
    // On Linux each write to /dev/full fails with "no space left on device", error 28. The text is
    // only buffered at first, so end_tool must notice the failure and must not end with 0.
    EXPECT_EXIT(
        {
            redirect();
            int full = ::open("/dev/full", O_WRONLY);
            dup2(full, 1);
            start_console_tool();
            write_str(console_out, "x");
            end_tool();
        },
        ::testing::ExitedWithCode(28), "");
}

// A standard handle that is closed, or open only the other way, cannot be
// opened as the console: 105 for the output, 104 for the input.
TEST_F(run_error_death, a_standard_handle_that_cannot_serve_fails_at_its_first_use) {
    unit::scratch other;
    // The file has to exist beforehand, because the opens below do not ask for it to be created.
    std::string plain = other.write("plain", "");
    struct row {
        const char* what;
        int fd;
        int open_mode;  // -1: closed
        int failure;
    };
    const row rows[] = {
        {.what = "no standard output", .fd = 1, .open_mode = -1, .failure = 105},
        {.what = "no standard input", .fd = 0, .open_mode = -1, .failure = 104},
        {.what = "output open for reading", .fd = 1, .open_mode = O_RDONLY, .failure = 105},
        {.what = "input open for writing", .fd = 0, .open_mode = O_WRONLY, .failure = 104},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EXIT(
            {
                redirect();
                if (r.open_mode < 0) {
                    ::close(r.fd);
                } else {
                    // The descriptor is then valid but serves only the wrong direction, so
                    // checking merely that it is open would not find the fault.
                    dup2(::open(plain.c_str(), r.open_mode), r.fd);
                }
                start_console_tool();
                if (r.fd == 1) {
                    // The first use only records the failure; the io_check after it ends the child
                    // with that number.
                    write_int(console_out, 1);
                } else {
                    skip_line(console_in);
                }
                io_check();
            },
            ::testing::ExitedWithCode(r.failure), "");
    }
}

// A standard handle missing at the start stays missing when a file the tool
// opens later gets the lowest free number: the console pair never takes
// that file for the standard input or output.
TEST_F(run_error_death, a_standard_handle_missing_at_start_stays_missing) {
    unit::scratch other;
    std::string data = other.write("data", "line\n");
    for (int fd : {0, 1}) {
        SCOPED_TRACE(fd);
        // If the console took the tool's own file for the missing handle, the block would reach
        // the exit with 0 and the status would not match.
        EXPECT_EXIT(
            {
                redirect();
                ::close(fd);
                start_console_tool();
                text_file own;
                if (fd == 0) {
                    // An open returns the lowest free number, so this file gets 0, the one just
                    // closed. The io_check after it makes sure that the expected 104 comes from
                    // the console and not from this open.
                    open_read(own, data.c_str());
                    io_check();
                    skip_line(console_in);
                } else {
                    // Standard input is still open in this round, so the file gets number 1.
                    open_write(own, other.path("out").c_str());
                    io_check();
                    write_int(console_out, 1);
                    end_write(console_out);
                }
                io_check();
                std::exit(0);
            },
            ::testing::ExitedWithCode(fd == 0 ? 104 : 105), "");
    }
}

// Nor does a report: with the report's descriptor closed at the start, an
// own file that takes its number gets nothing of the report.
TEST_F(run_error_death, no_report_goes_into_a_file_that_took_a_missing_handles_number) {
    // Closing 1 goes with the console tool, which reports on standard output, and closing 2 with
    // the windowed tool, which reports on standard error.
    for (int fd : {1, 2}) {
        SCOPED_TRACE(fd);
        // A new directory in each round keeps the file of the first round out of the second one's
        // check.
        unit::scratch other;
        std::string out = other.path("out");
        EXPECT_EXIT(
            {
                redirect();
                ::close(fd);
                if (fd == 1) {
                    start_console_tool();
                } else {
                    start_windowed_tool();
                }
                text_file own;
                open_write(own, out.c_str());
                io_check();
                record_failure(5);
                io_check();
            },
            ::testing::ExitedWithCode(5), "");
        // The child still ends with status 5 although its report has nowhere to go, and the file
        // that took over the number stays empty.
        EXPECT_EQ(other.read("out"), "");
    }
}

}  // namespace
