// The text-file layer: line ends, the end of data, integer tokens, buffered
// writing and the failure numbers it records.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "text_file.h"

namespace {

using unit::reader;
using unit::rest_of;

// All calls share one reader, so the later ones also meet a file whose end has already been found.
// An empty file is no error for any of them: read_char gives 26, read_int gives 0, and no failure
// is recorded.
TEST(reading, an_empty_file_is_at_the_end_at_once) {
    reader in("");
    EXPECT_TRUE(at_eoln(in.f));
    EXPECT_TRUE(at_eof(in.f));
    EXPECT_EQ(read_char(in.f), 26);
    EXPECT_EQ(read_int(in.f), 0);
    skip_line(in.f);
    EXPECT_EQ(pending_failure(), 0);
}

TEST(reading, at_eoln_is_true_at_cr_and_at_the_end_only) {
    struct row {
        std::string input;
        bool eoln;
    };
    const row rows[] = {{"\r\n", true}, {"\r", true}, {"\n", false}, {"a", false},
                        {"\x1a", true}, {"", true},   {" ", false}};
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.input));
        reader in(r.input);
        EXPECT_EQ(at_eoln(in.f), r.eoln);
        // In the row with byte 26 the rest is empty although at_eoln took nothing, because that
        // byte itself ends the data.
        EXPECT_EQ(rest_of(in.f), r.input == "\x1a" ? "" : r.input) << "the test consumes nothing";
    }
}

TEST(reading, cr_and_lf_are_returned_as_they_are) {
    reader in("a\r\nb");
    std::string got;
    for (int i = 0; i < 4; ++i) got += static_cast<char>(read_char(in.f));
    EXPECT_EQ(got, "a\r\nb");
    EXPECT_EQ(read_char(in.f), 26);
}

TEST(reading, byte_26_ends_the_data_for_good) {
    // The literal is split because a hex escape takes in every hex digit that follows it: without
    // the break, c and d would become part of the escape.
    reader in("ab\x1a" "cd\r\n");
    EXPECT_EQ(read_char(in.f), 'a');
    EXPECT_EQ(read_char(in.f), 'b');
    EXPECT_TRUE(at_eof(in.f));
    // Byte 26 is never stepped over, so repeated reads do not reach c. The skip_line below must
    // not pass it either, though there is an LF behind it, and read_int must give 0 with no
    // failure instead of trying cd as a token.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read_char(in.f), 26);
    skip_line(in.f);
    EXPECT_EQ(read_int(in.f), 0);
    EXPECT_TRUE(at_eoln(in.f));
    EXPECT_EQ(pending_failure(), 0);
}

TEST(reading, a_nul_is_an_ordinary_character_also_first_in_a_block) {
    struct row {
        const char* name;
        std::string before;  // read first, character by character
    };
    // With text_buffer_size letters in front, the NUL is the first byte that the first block
    // cannot hold, so it is met just after a refill.
    const row rows[] = {{"at the start", ""}, {"first in the second block", std::string(text_buffer_size, 'a')}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The NUL is added as a counted string, since a string built from a plain literal would
        // stop at it and lose the b.
        reader in(r.before + std::string(1, '\0') + "b");
        for (std::size_t i = 0; i < r.before.size(); ++i) ASSERT_EQ(read_char(in.f), 'a');
        EXPECT_FALSE(at_eof(in.f));
        EXPECT_FALSE(at_eoln(in.f));
        EXPECT_EQ(read_char(in.f), 0);
        EXPECT_EQ(read_char(in.f), 'b');
        EXPECT_EQ(read_char(in.f), 26);
        EXPECT_EQ(pending_failure(), 0);
    }
}

TEST(reading, a_file_opened_again_for_reading_starts_afresh) {
    // Once at the end of its data, and once with bytes of the first file
    // still in its buffer: the second open reads the second file from its
    // first byte.
    unit::scratch dir;
    std::string first = dir.write("first", "ab");
    std::string second = dir.write("second", "xyz");
    // The first file holds two bytes: three reads go one past them and meet the end, while one
    // read leaves b unread.
    for (int read_first : {3, 1}) {
        SCOPED_TRACE(read_first);
        text_file f;
        clear_failure();
        open_read(f, first.c_str());
        for (int i = 0; i < read_first; ++i) read_char(f);
        close_file(f);
        // The same object is opened again, so open_read has to drop both the remembered end and
        // the unread b. Otherwise at_eof would be true at once, or the rest would begin with b.
        open_read(f, second.c_str());
        EXPECT_FALSE(at_eof(f));
        EXPECT_EQ(rest_of(f), "xyz");
        close_file(f);
        EXPECT_EQ(pending_failure(), 0);
    }
}

TEST(reading, the_physical_end_stays_reached_when_the_file_grows) {
    unit::scratch dir;
    std::string name = dir.write("grows", "x");
    text_file f;
    clear_failure();
    open_read(f, name.c_str());
    EXPECT_EQ(read_char(f), 'x');
    // This call has to come before the append: it makes the file object find the end while x is
    // still the only byte.
    EXPECT_TRUE(at_eof(f));
    int fd = ::open(name.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "yz", 2), 2);
    ::close(fd);
    // The file now holds three bytes, and another read from the system would deliver y. The end
    // found earlier has to be remembered for both checks to hold.
    EXPECT_TRUE(at_eof(f));
    EXPECT_EQ(read_char(f), 26);
    close_file(f);
}

TEST(skip_line, ends_a_line_at_its_lf) {
    struct row {
        std::string input;
        std::string rest;
    };
    const row rows[] = {
        {"abc\r\nnext", "next"},
        {"abc\nnext", "next"},
        {"ab\rcd\r\nnext", "next"},  // a CR alone is passed over
        {"ab\rcd\ref", ""},          // lines ending in CR alone: to the end of data
        {"last line", ""},
        {"\nnext", "next"},
        {"ab\x1a\nnext", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.input));
        reader in(r.input);
        // One call passes at most one LF. In the last row byte 26 comes before the LF, so the skip
        // stops there and next is never reached.
        skip_line(in.f);
        EXPECT_EQ(rest_of(in.f), r.rest);
    }
}

// A token and what read_int makes of it: its value, or 106.
struct token_row {
    std::string input;
    // Compared only when failure is 0; the rows that fail carry a 0 here that is not looked at.
    std::int32_t value;
    std::int32_t failure;
    std::string rest;  // what the next reads see
};

class read_int_tokens : public ::testing::TestWithParam<token_row> {};

TEST_P(read_int_tokens, converts_or_fails_with_106) {
    const token_row& r = GetParam();
    reader in(r.input);
    // Bytes of 32 or less in front of a token are skipped, and the bytes must be compared as
    // unsigned. As a signed char, 0x80 would be -128 and pass for a blank, and its row would give
    // 0 with no failure instead of 106.
    std::int32_t v = read_int(in.f);
    EXPECT_EQ(pending_failure(), r.failure);
    if (r.failure == 0) {
        EXPECT_EQ(v, r.value);
    }
    clear_failure();
    // A token that fails is used up all the same: 12abc leaves nothing behind, so the next read
    // does not stumble over abc.
    EXPECT_EQ(rest_of(in.f), r.rest);
}

// Hexadecimal tokens fill 32 bits as they stand and a minus then negates with wrap-around:
// $FFFFFFFF is -1, -$FFFFFFFF is 1, and -$80000000 stays the smallest number. Decimal tokens must
// fit the signed range, so 2147483648 fails while -2147483648 passes. The length limit counts
// leading zeros: of 33 zeros and a 5, the first 32 characters give 0 and 05 remains; of 31 zeros
// and 12, the token ends after the 1 and leaves 2.
INSTANTIATE_TEST_SUITE_P(
    table, read_int_tokens,
    ::testing::Values(
        token_row{"5", 5, 0, ""}, token_row{"+5", 5, 0, ""}, token_row{"-5", -5, 0, ""},
        token_row{"0007", 7, 0, ""}, token_row{"0", 0, 0, ""}, token_row{"-0", 0, 0, ""},
        token_row{"$1F", 31, 0, ""}, token_row{"x1F", 31, 0, ""}, token_row{"X1f", 31, 0, ""},
        token_row{"0x1F", 31, 0, ""}, token_row{"0X1f", 31, 0, ""}, token_row{"-$1F", -31, 0, ""},
        token_row{"+0x10", 16, 0, ""},
        token_row{"$FFFFFFFF", -1, 0, ""}, token_row{"-$FFFFFFFF", 1, 0, ""},
        token_row{"$80000000", -2147483647 - 1, 0, ""}, token_row{"-$80000000", -2147483647 - 1, 0, ""},
        token_row{"$0000000000FFFFFFFF", -1, 0, ""},  // leading zeros do not count
        token_row{"$100000000", 0, 106, ""},           // nine significant digits
        token_row{"2147483647", 2147483647, 0, ""}, token_row{"-2147483648", -2147483647 - 1, 0, ""},
        token_row{"0000000002147483647", 2147483647, 0, ""},
        token_row{"2147483648", 0, 106, ""}, token_row{"+2147483648", 0, 106, ""},
        token_row{"-2147483649", 0, 106, ""}, token_row{"99999999999", 0, 106, ""},
        token_row{"12abc", 0, 106, ""}, token_row{"+", 0, 106, ""}, token_row{"-", 0, 106, ""},
        token_row{"$", 0, 106, ""}, token_row{"0x", 0, 106, ""}, token_row{"x", 0, 106, ""},
        token_row{"$G", 0, 106, ""}, token_row{"--5", 0, 106, ""}, token_row{"5-", 0, 106, ""},
        token_row{"1.5", 0, 106, ""}, token_row{"0x-5", 0, 106, ""}, token_row{"00x5", 0, 106, ""},
        // Blanks, control characters and line ends before the token.
        token_row{" \t\r\n\r\n  42", 42, 0, ""}, token_row{"\x01\x7f", 0, 106, ""},
        token_row{"\x80", 0, 106, ""},
        // The token ends in front of a byte of 32 or less, which stays.
        token_row{"45 abc", 45, 0, " abc"}, token_row{"45\r\nx", 45, 0, "\r\nx"},
        token_row{"45\x1a" "9", 45, 0, ""},
        // At most 32 characters: the rest stays for the next operation.
        token_row{std::string(33, '0') + "5", 0, 0, "05"},
        token_row{std::string(31, '0') + "12", 1, 0, "2"},
        // The end of data before any token: 0 and no failure.
        token_row{"", 0, 0, ""}, token_row{" \r\n\t", 0, 0, ""}, token_row{"  \x1a" "5", 0, 0, ""}));

TEST(read_int, reads_tokens_one_after_another_and_across_buffer_blocks) {
    // Two bytes fewer than a buffer, so 12 ends the first block and 345 begins the second; the
    // token has to be put together across the refill.
    std::string input(text_buffer_size - 2, ' ');
    input += "12345 -7\r\n$10";
    reader in(input);
    EXPECT_EQ(read_int(in.f), 12345);
    EXPECT_EQ(read_int(in.f), -7);
    EXPECT_EQ(read_int(in.f), 16);
    // Nothing is left after $10, so this is the end of data, which gives 0 without a failure.
    EXPECT_EQ(read_int(in.f), 0);
    EXPECT_EQ(pending_failure(), 0);
}

TEST(failures, the_last_recorded_wins_and_success_leaves_it) {
    reader in("abc 7");
    EXPECT_EQ(read_int(in.f), 0);
    EXPECT_EQ(pending_failure(), 106);
    // The failed token took only abc, so the blank is skipped and 7 is read normally.
    EXPECT_EQ(read_int(in.f), 7);
    EXPECT_EQ(pending_failure(), 106) << "a success leaves the pending number";
    text_file closed;
    // A text_file that was never opened counts as closed. The 105 from this write replaces the 106
    // still pending.
    write_int(closed, 1);
    EXPECT_EQ(pending_failure(), 105);
    clear_failure();
}

TEST(failures, operations_on_a_file_not_open_for_them) {
    struct row {
        const char* what;
        void (*op)(text_file&);
        std::int32_t failure;
    };
    // Reading operations on a closed file record 104 but return what they return at the end of
    // data, so a loop that waits for the end still stops. Writing operations record 105, and
    // end_write and close_file record 103.
    const row on_closed[] = {
        {"read_char", [](text_file& f) { EXPECT_EQ(read_char(f), 26); }, 104},
        {"at_eoln", [](text_file& f) { EXPECT_TRUE(at_eoln(f)); }, 104},
        {"at_eof", [](text_file& f) { EXPECT_TRUE(at_eof(f)); }, 104},
        {"read_int", [](text_file& f) { EXPECT_EQ(read_int(f), 0); }, 104},
        {"skip_line", [](text_file& f) { skip_line(f); }, 104},
        {"write_int", [](text_file& f) { write_int(f, 1); }, 105},
        {"write_str", [](text_file& f) { write_str(f, "x"); }, 105},
        {"write_eol", [](text_file& f) { write_eol(f); }, 105},
        {"end_write", [](text_file& f) { end_write(f); }, 103},
        {"close_file", [](text_file& f) { close_file(f); }, 103},
    };
    for (const row& r : on_closed) {
        SCOPED_TRACE(r.what);
        // The pending number does not belong to a file object and outlives each row. Without this,
        // a row that recorded nothing could pass on the number of the row before.
        clear_failure();
        text_file f;
        r.op(f);
        EXPECT_EQ(pending_failure(), r.failure);
    }
    // Writing on a file open for reading, and reading one open for writing.
    reader in("data");
    write_str(in.f, "x");
    EXPECT_EQ(pending_failure(), 105);
    // The refused write must not disturb the read side: all four bytes are still there.
    EXPECT_EQ(rest_of(in.f), "data");
    unit::scratch dir;
    text_file out;
    clear_failure();
    open_write(out, dir.path("out").c_str());
    EXPECT_EQ(read_char(out), 26);
    EXPECT_EQ(pending_failure(), 104);
    close_file(out);
    clear_failure();
}

TEST(opening, failures_are_the_systems_numbers_and_leave_the_file_closed) {
    unit::scratch dir;
    struct row {
        std::string name;
        bool for_writing;
        // On Linux 2 is ENOENT and 21 is EISDIR; the system's number is passed on unchanged.
        std::int32_t failure;
    };
    ASSERT_EQ(mkdir(dir.path("sub").c_str(), 0755), 0);
    const row rows[] = {
        {dir.path("missing"), false, 2},
        {dir.path("no/such/dir"), false, 2},
        {dir.path("no/such/dir"), true, 2},
        {dir.path("sub"), true, 21},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        clear_failure();
        text_file f;
        if (r.for_writing)
            open_write(f, r.name.c_str());
        else
            open_read(f, r.name.c_str());
        EXPECT_EQ(pending_failure(), r.failure);
        EXPECT_EQ(f.state, file_state::closed);
    }
    // A directory opens for reading on POSIX; the read then fails.
    clear_failure();
    text_file d;
    open_read(d, dir.path("sub").c_str());
    EXPECT_EQ(pending_failure(), 0);
    // The failed read returns 26, just as the end of data does, so only the pending number tells
    // the two apart.
    EXPECT_EQ(read_char(d), 26);
    EXPECT_EQ(pending_failure(), 21);
    clear_failure();
    close_file(d);
    clear_failure();
}

TEST(opening, open_write_empties_an_existing_file) {
    unit::scratch dir;
    std::string name = dir.write("out", "old contents");
    text_file f;
    clear_failure();
    open_write(f, name.c_str());
    // Checked before anything is written: the open itself empties the file, not the first write or
    // the close.
    EXPECT_EQ(dir.read("out"), "");
    write_str(f, "new");
    close_file(f);
    EXPECT_EQ(dir.read("out"), "new");
    EXPECT_EQ(pending_failure(), 0);
}

TEST(writing, numbers_strings_and_line_ends) {
    unit::scratch dir;
    text_file f;
    clear_failure();
    open_write(f, dir.path("out").c_str());
    write_int(f, 0);
    write_int(f, 42);
    write_int(f, -7);
    write_int(f, 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, and the minus would only be
    // applied to it afterwards.
    write_int(f, -2147483647 - 1);
    write_str(f, "--------");
    write_str(f, "");
    write_eol(f);
    close_file(f);
    EXPECT_EQ(pending_failure(), 0);
    // Nothing is put between items, so 0, 42 and -7 run together as 042-7. The empty string adds
    // nothing, and write_eol adds CR and LF.
    EXPECT_EQ(dir.read("out"), "042-72147483647-2147483648--------\r\n");
    EXPECT_EQ(f.state, file_state::closed);
}

TEST(writing, a_disk_file_gets_whole_buffers_and_the_rest_at_the_close) {
    unit::scratch dir;
    text_file f;
    clear_failure();
    open_write(f, dir.path("out").c_str());
    write_str(f, "abc");
    end_write(f);
    write_eol(f);
    EXPECT_EQ(dir.read("out"), "") << "statement ends do not flush a disk file";
    std::string big(text_buffer_size, 'x');
    write_str(f, big.c_str());
    // Five bytes were waiting, so with big there are text_buffer_size + 5. Exactly one full buffer
    // has gone out, and the last five bytes stay in memory until the close.
    EXPECT_EQ(dir.read("out").size(), static_cast<std::size_t>(text_buffer_size));
    close_file(f);
    EXPECT_EQ(dir.read("out"), "abc\r\n" + big);
    EXPECT_EQ(pending_failure(), 0);
}

TEST(writing, a_character_device_gets_every_statement_at_once) {
    int master = -1;
    int slave = -1;
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    // Collects what the terminal has delivered. It waits up to 200 ms for the first bytes, then
    // takes only what is ready at once, and gives an empty string if nothing comes.
    auto readable_now = [&]() {
        pollfd p{master, POLLIN, 0};
        std::string got;
        int wait_ms = 200;
        while (poll(&p, 1, wait_ms) == 1) {
            char buf[256];
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
            wait_ms = 0;
        }
        return got;
    };
    text_file f;
    clear_failure();
    // Opens the terminal end of the pair by its name; what is written there can be read from
    // master.
    open_write(f, name);
    EXPECT_TRUE(f.char_device);
    write_int(f, 12);
    write_str(f, "ab");
    end_write(f);
    EXPECT_EQ(readable_now(), "12ab");
    write_int(f, 3);
    write_eol(f);
    EXPECT_EQ(readable_now(), "3\r\r\n") << "write_eol ends its own statement (the terminal adds a CR)";
    close_file(f);
    EXPECT_EQ(pending_failure(), 0);
    ::close(slave);
    ::close(master);
}

TEST(writing, a_failed_write_out_is_recorded_and_the_close_keeps_the_file_open) {
    text_file f;
    clear_failure();
    // On Linux this device opens normally and then fails every write with 28, ENOSPC, so the
    // failure can only come from writing out.
    open_write(f, "/dev/full");
    ASSERT_EQ(pending_failure(), 0);
    write_int(f, 5);
    end_write(f);  // a character device: written out now
    EXPECT_EQ(pending_failure(), 28);

    clear_failure();
    unit::scratch dir;
    // A disk file keeps its text until the close; a failing close stays open.
    text_file g;
    open_write(g, "/dev/full");
    // Overriding the flag makes the layer treat g as a disk file, while the writes underneath
    // still fail.
    g.char_device = false;
    write_str(g, "abc");
    EXPECT_EQ(pending_failure(), 0);
    close_file(g);
    EXPECT_EQ(pending_failure(), 28);
    EXPECT_EQ(g.state, file_state::writing);
    clear_failure();
    // The failed close has dropped abc from the buffer; if the text were kept, this second close
    // would fail with 28 again.
    close_file(g);  // nothing left to write out now
    EXPECT_EQ(pending_failure(), 0);
    EXPECT_EQ(g.state, file_state::closed);
    close_file(f);
    clear_failure();
}

TEST(writing, every_operation_of_a_statement_runs_after_a_failure) {
    unit::scratch dir;
    text_file f;
    clear_failure();
    open_write(f, dir.path("out").c_str());
    text_file closed;
    write_int(closed, 1);  // fails with 105
    write_str(f, "still written");
    close_file(f);
    // The later write and close both succeed, yet neither clears the 105 or is held back by it.
    EXPECT_EQ(pending_failure(), 105);
    EXPECT_EQ(dir.read("out"), "still written");
    clear_failure();
}

}  // namespace
