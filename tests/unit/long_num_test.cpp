// SPDX-License-Identifier: MIT
// The long number and its operations, element by element.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "exact.h"
#include "fixtures.h"
#include "long_num.h"
#include "long_text.h"
#include "run_error.h"

namespace {

using elements = std::vector<std::int32_t>;  // count first, then elements 1..count

template <std::int32_t C>
elements in_use(const long_num<C>& x) {
    // d[0] is the count, so d[0] + 1 values are taken: the count, then the elements it covers. An
    // empty number gives {0}, and old values above the count never enter a comparison.
    return elements(x.d, x.d + x.d[0] + 1);
}

// A long number holding the digits of text, most significant first, built by
// pushing each digit as the new least significant one.
template <std::int32_t C = 1000>
long_num<C> from_digits(const std::string& text) {
    long_num<C> x{};
    // A digit that finds no room fails the test but does not stop the loop, so the text may hold
    // at most C digits, leading zeros included.
    for (char c : text) EXPECT_TRUE(push_digit(x, c - '0'));
    return x;
}

// What write_long writes, captured through a file.
template <std::int32_t C>
std::string written(const long_num<C>& x) {
    unit::scratch dir;
    text_file f;
    // The check at the end looks at the pending failure, so one left from before must not be
    // blamed on this write.
    clear_failure();
    open_write(f, dir.path("out").c_str());
    write_long(f, x);
    // The text may still be in the file's buffer, so the file is closed before it is read back.
    close_file(f);
    EXPECT_EQ(pending_failure(), 0);
    return dir.read("out");
}

// Pushing 9, 0 and 7 leaves 7 in element 1 and 9 in element 3. Leading zeros are kept: "007"
// counts three elements.
TEST(push_digit, each_digit_becomes_the_least_significant) {
    struct row {
        std::string pushed;
        elements expected;
    };
    const row rows[] = {
        {.pushed = "", .expected = {0}},
        {.pushed = "5", .expected = {1, 5}},
        {.pushed = "907", .expected = {3, 7, 0, 9}},
        {.pushed = "007", .expected = {3, 7, 0, 0}},
        {.pushed = "1234", .expected = {4, 4, 3, 2, 1}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.pushed);
        EXPECT_EQ(in_use(from_digits(r.pushed)), r.expected);
    }
}

TEST(push_digit, refuses_when_full_and_leaves_the_number) {
    long_num<3> x{};
    EXPECT_TRUE(push_digit(x, 1));
    EXPECT_TRUE(push_digit(x, 2));
    EXPECT_TRUE(push_digit(x, 3));
    // A push that moved the elements up before checking for room would be caught by the comparison
    // after this.
    EXPECT_FALSE(push_digit(x, 4));
    EXPECT_EQ(in_use(x), (elements{3, 3, 2, 1}));
}

TEST(clear_long, zeroes_every_element_whatever_the_count) {
    long_num<4> x{};
    for (std::int32_t& e : x.d) e = 7;
    // With a count of 1 over four filled elements, a clear that stopped at the count would leave 7
    // in elements 2 to 4.
    x.d[0] = 1;
    clear_long(x);
    for (std::int32_t e : x.d) EXPECT_EQ(e, 0);
}

TEST(empty_long, sets_the_count_to_0_and_leaves_the_elements_above) {
    long_num<4> x{};
    for (std::int32_t& e : x.d) e = 7;
    x.d[0] = 3;
    empty_long(x);
    EXPECT_EQ(x.d[0], 0);
    for (std::size_t i = 1; i < std::size(x.d); ++i) EXPECT_EQ(x.d[i], 7) << i;
}

// A number emptied over old elements reads and multiplies as one cleared:
// neither looks above the count.
TEST(empty_long, a_number_emptied_over_old_digits_reads_and_multiplies_as_one_cleared) {
    long_num<8> emptied{};
    long_num<8> cleared{};
    // This also puts 9 into the count, more than the capacity of 8, so the number must be emptied
    // before anything else uses it.
    for (std::int32_t& e : emptied.d) e = 9;
    empty_long(emptied);
    clear_long(cleared);
    for (long_num<8>* x : {&emptied, &cleared}) {
        // Each number gets its own reader, because reading the digits uses up the input.
        unit::reader in("12\r\n");
        read_digits(*x, in.f, digit_stop::at_eoln);
    }
    EXPECT_EQ(in_use(emptied), in_use(cleared));
    long_num<16> p{};
    long_num<16> q{};
    ASSERT_TRUE(mul_long(p, emptied, emptied));
    ASSERT_TRUE(mul_long(q, cleared, cleared));
    EXPECT_EQ(in_use(p), (elements{3, 4, 4, 1}));
    EXPECT_EQ(in_use(p), in_use(q));
}

TEST(mul_small, gives_the_elements_of_its_steps) {
    struct row {
        std::string src;
        std::int64_t k;
        elements expected;
        std::string text;
    };
    // Each element times k, plus the carry, leaves its last digit and carries the rest on. For 99
    // * 25, 225 leaves 5 and carries 22, then 225 + 22 = 247 leaves 7 and carries 24, which
    // becomes one top element.
    const row rows[] = {
        {.src = "1234", .k = 56, .expected = {5, 4, 0, 1, 9, 6}, .text = "69104"},
        {.src = "99", .k = 25, .expected = {3, 5, 7, 24}, .text = "2475"},  // the final carry kept whole
        {.src = "999", .k = 99, .expected = {4, 1, 0, 9, 98}, .text = "98901"},
        {.src = "123", .k = 45, .expected = {4, 5, 3, 5, 5}, .text = "5535"},
        {.src = "007", .k = 3, .expected = {3, 1, 2, 0}, .text = "021"},
        {.src = "123", .k = 0, .expected = {3, 0, 0, 0}, .text = "000"},
        {.src = "", .k = 7, .expected = {0}, .text = ""},
        {.src = "12", .k = -3, .expected = {2, -6, -3}, .text = "-3-6"},  // a negative factor, step by step
        {.src = "1", .k = 2147483647, .expected = {2, 7, 214748364}, .text = "2147483647"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.src + " times " + std::to_string(r.k));
        long_num<1001> src = from_digits<1001>(r.src);
        long_num<1001> dst{};
        ASSERT_TRUE(mul_small(dst, src, r.k));
        // The elements are compared as well as the text, because different elements can write the
        // same text: {3, 5, 7, 24} and {4, 5, 7, 4, 2} both give "2475".
        EXPECT_EQ(in_use(dst), r.expected);
        EXPECT_EQ(written(dst), r.text);
        EXPECT_EQ(in_use(src), in_use(from_digits<1001>(r.src))) << "src is only read";
    }
}

TEST(mul_small, grows_a_large_top_element_like_any_other) {
    // 99 * 99 * 99: the top element holds 98, then 970.
    long_num<10> a = from_digits<10>("99");
    long_num<10> b{};
    ASSERT_TRUE(mul_small(b, a, 99));
    EXPECT_EQ(in_use(b), (elements{3, 1, 0, 98}));
    // Here 1 * 99 leaves 9 and carries 9, 0 * 99 + 9 leaves 9 and carries 0, and 98 * 99 = 9702
    // leaves 2 and carries 970.
    ASSERT_TRUE(mul_small(a, b, 99));
    EXPECT_EQ(in_use(a), (elements{4, 9, 9, 2, 970}));
}

TEST(mul_small, leaves_elements_above_the_new_count) {
    long_num<6> dst{};
    for (std::int32_t& e : dst.d) e = 5;
    long_num<6> src = from_digits<6>("12");
    ASSERT_TRUE(mul_small(dst, src, 2));
    EXPECT_EQ(in_use(dst), (elements{2, 4, 2}));
    // The product 24 takes elements 1 and 2 only, so the old 5 must survive from element 3 up to
    // the last one.
    EXPECT_EQ(dst.d[3], 5);
    EXPECT_EQ(dst.d[6], 5);
}

TEST(mul_small, splits_a_carry_too_large_for_one_element) {
    // 2147483647 squared: the final carry of the top step does not fit a
    // 32-bit element, so its low digits become elements of their own.
    long_num<30> a = from_digits<30>("1");
    long_num<30> b{};
    ASSERT_TRUE(mul_small(b, a, 2147483647));
    // b holds 7 and 214748364. The top step multiplies 214748364 by 2147483647, about 4.6 * 10^17,
    // and a tenth of that is still far beyond 32 bits.
    ASSERT_TRUE(mul_small(a, b, 2147483647));
    EXPECT_EQ(written(a), "4611686014132420609");
    // The loop stops before the top element, the only one that may be larger than 9.
    for (std::int32_t i = 1; i < a.d[0]; ++i) EXPECT_LE(a.d[i], 9);
    // The most negative factor's magnitude, 2^31, works too.
    ASSERT_TRUE(mul_small(b, a, 2147483648LL));
    EXPECT_EQ(written(b), "9903520305059670164485701632");
    // A carry of exactly 2^31, one above the largest element, is split as
    // well: 1342177280 * 16 = 21474836480 leaves the carry 2147483648.
    long_num<5> top{};
    top.d[0] = 1;
    top.d[1] = 1342177280;
    long_num<5> product{};
    ASSERT_TRUE(mul_small(product, top, 16));
    // Splitting takes the 8 off 2147483648 and leaves 214748364, which fits as the top element.
    EXPECT_EQ(in_use(product), (elements{3, 0, 8, 214748364}));
    EXPECT_EQ(written(product), "21474836480");
}

TEST(mul_small, reports_when_the_product_has_no_room) {
    long_num<3> three = from_digits<3>("999");
    long_num<3> dst3{};
    EXPECT_FALSE(mul_small(dst3, three, 9)) << "8991 needs four elements";
    // 9 * 2 = 18 leaves 8 and carries 1, then 18 + 1 = 19 leaves 9 and carries 1, and that carry
    // takes the third and last element.
    EXPECT_TRUE(mul_small(dst3, from_digits<3>("99"), 2)) << "198 fits three";
    EXPECT_EQ(written(dst3), "198");
    EXPECT_TRUE(mul_small(dst3, from_digits<3>("123"), 2)) << "246 fills three with no carry";
    EXPECT_EQ(written(dst3), "246");

    long_num<2> dst2{};
    EXPECT_FALSE(mul_small(dst2, three, 1)) << "the source alone is too long";
    // The result {2, 7, 214748364} fills dst2 exactly, which makes it the source for the next
    // refusal.
    EXPECT_TRUE(mul_small(dst2, from_digits<3>("1"), 2147483647));
    long_num<2> square{};
    EXPECT_FALSE(mul_small(square, dst2, 2147483647)) << "the split carry needs room too";
}

// Repeated multiplication, compared with GMP: the written text is always the
// exact product, whatever the factors in the signed 32-bit range.
TEST(mul_small, stays_exact_over_many_steps) {
    std::mt19937 rng(7);
    // Both bounds are included, so a factor may be 0 or 2^31, the magnitude of the most negative
    // 32-bit value.
    std::uniform_int_distribution<std::int64_t> factor(0, 2147483648LL);
    // A hundred factors of at most 2^31 give at most 2^3100, which has 934 digits, so 1000
    // elements are enough.
    long_num<1000> a = from_digits("1");
    long_num<1000> b{};
    mpz_class oracle = 1;
    for (int step = 0; step < 100; ++step) {
        // Every tenth step, starting with the first, takes the largest positive 32-bit value
        // instead of leaving large factors to chance.
        std::int64_t k = step % 10 == 0 ? 2147483647 : factor(rng);
        ASSERT_TRUE(mul_small(b, a, k));
        copy_long(a, b);
        oracle *= static_cast<unsigned long>(k);
        std::string got = written(a);
        if (oracle == 0) {
            // A product of 0 keeps its elements, as "123" times 0 gives "000", so any run of zeros
            // is accepted. Both numbers then restart from 1, since otherwise all later steps would
            // compare only zeros.
            EXPECT_EQ(got.find_first_not_of('0'), std::string::npos);
            oracle = 1;
            a = from_digits("1");
        } else {
            // The test stops at the first difference, because each later product is built on this
            // one.
            ASSERT_EQ(got, support::padded(oracle)) << "step " << step;
        }
        for (std::int32_t i = 1; i < a.d[0]; ++i) ASSERT_LE(a.d[i], 9);
    }
}

TEST(copy_long, copies_the_count_and_the_elements_in_use_only) {
    long_num<5> dst{};
    for (std::int32_t& e : dst.d) e = 8;
    long_num<5> src = from_digits<5>("123");
    copy_long(dst, src);
    EXPECT_EQ(in_use(dst), (elements{3, 3, 2, 1}));
    EXPECT_EQ(dst.d[4], 8);
    EXPECT_EQ(dst.d[5], 8);

    long_num<5> empty{};
    // Copying an empty number brings over a count of 0 and no elements, so the old digits stay in
    // place above the count.
    copy_long(dst, empty);
    EXPECT_EQ(dst.d[0], 0);
    EXPECT_EQ(dst.d[1], 3) << "only the count is copied";
}

TEST(read_digits, takes_the_digits_up_to_the_stop) {
    struct row {
        std::string input;
        bool up_to_eof;
        std::string number;
        std::string rest;
    };
    // Characters other than digits are skipped, so "1 2-3x4" gives 1234. Stopping at the end of
    // the line leaves the CR unread, while reading to the end of data passes over it. The literal
    // with \x1a is in two pieces because the hexadecimal escape would otherwise take in the digits
    // 3 and 4.
    const row rows[] = {
        {.input = "1 2-3x4\r\n56", .up_to_eof = false, .number = "1234", .rest = "\r\n56"},
        {.input = "123\r\n45\r\n", .up_to_eof = true, .number = "12345", .rest = ""},
        {.input = "\r\n45", .up_to_eof = false, .number = "", .rest = "\r\n45"},
        {.input = "12\n34\n", .up_to_eof = false, .number = "1234", .rest = ""},  // LF alone does not end the line
        {.input = "12\r34\r\n", .up_to_eof = false, .number = "12", .rest = "\r34\r\n"},
        {.input = "12\x1a" "34", .up_to_eof = true, .number = "12", .rest = ""},  // nothing after 26 is read
        {.input = "", .up_to_eof = false, .number = "", .rest = ""},
        {.input = "007", .up_to_eof = false, .number = "007", .rest = ""},
    };
    for (const row& r : rows) {
        // PrintToString shows CR, LF and 26 as escapes, which keeps the trace readable.
        SCOPED_TRACE(::testing::PrintToString(r.input));
        unit::reader in(r.input);
        long_num<1000> x{};
        read_digits(x, in.f, r.up_to_eof ? digit_stop::at_eof : digit_stop::at_eoln);
        EXPECT_EQ(written(x), r.number);
        // What read_char still finds shows exactly where read_digits stopped.
        EXPECT_EQ(unit::rest_of(in.f), r.rest);
    }
}

TEST(read_digits, goes_on_top_of_what_the_number_holds) {
    unit::reader in("34");
    long_num<10> x = from_digits<10>("12");
    read_digits(x, in.f, digit_stop::at_eof);
    // The 3 and 4 are pushed below the 1 and 2 already held, giving 1234, so a caller that wants a
    // fresh number must empty it first.
    EXPECT_EQ(in_use(x), (elements{4, 4, 3, 2, 1}));
}

TEST(read_digits_death, a_digit_that_does_not_fit_ends_the_tool_with_201) {
    // EXPECT_EXIT runs the block in a child process, so ending the tool there does not end the
    // test program. Four digits fill the number and the fifth has no room.
    EXPECT_EXIT(
        {
            unit::reader in("12345");
            long_num<4> x{};
            read_digits(x, in.f, digit_stop::at_eof);
        },
        ::testing::ExitedWithCode(201), "");
}

TEST(write_long, writes_each_element_in_full_from_the_top) {
    long_num<5> x{};
    x.d[0] = 3;
    x.d[1] = 5;
    x.d[2] = 0;
    x.d[3] = 1234;
    // The top element 1234 is written with all its digits, followed by 0 and 5, with no padding
    // between elements.
    EXPECT_EQ(written(x), "123405");
    long_num<5> empty{};
    EXPECT_EQ(written(empty), "");
}

TEST(is_zero, holds_for_all_zero_digits_and_the_empty_number) {
    const std::pair<const char*, bool> rows[] = {
        {"", true}, {"0", true}, {"000", true}, {"1", false}, {"001", false}, {"010", false}, {"100", false},
    };
    // "001" has its 1 in the lowest element and "100" in the highest, so looking at one end alone
    // would give a wrong answer.
    for (const auto& [digits, zero] : rows) EXPECT_EQ(is_zero(from_digits<5>(digits)), zero) << digits;
}

// A running product is zero once a step multiplies it by 0, however many
// limbs it had; a limb of zeros below a top one is not.
TEST(is_zero, holds_for_a_running_product_times_0_only) {
    long_run<40> x{};
    start_run(x);
    EXPECT_FALSE(is_zero(x));
    ASSERT_TRUE(run_mul(x, 100000000));
    EXPECT_FALSE(is_zero(x)) << "10^8: limb 0 is 0, limb 1 is 1";
    // The product now needs more than one limb, so the multiplication by 0 has to bring used back
    // down to 1.
    ASSERT_TRUE(run_mul(x, 2147483647));
    ASSERT_TRUE(run_mul(x, 0));
    EXPECT_TRUE(is_zero(x));
    EXPECT_EQ(x.used, 1);
}

}  // namespace

namespace {

TEST(add_long, adds_over_the_longer_count_and_appends_the_carry) {
    struct row {
        std::string a, b;
        elements expected;
    };
    // For 1234 + 987, 4 + 7 = 11 leaves 1 and carries 1, 3 + 8 + 1 = 12 leaves 2, 2 + 9 + 1 = 12
    // leaves 2, and 1 + 1 gives 2. Leading zeros count towards the length, so "0005" + "7" keeps
    // four elements.
    const row rows[] = {
        {.a = "1234", .b = "987", .expected = {4, 1, 2, 2, 2}},
        {.a = "999", .b = "1", .expected = {4, 0, 0, 0, 1}},
        {.a = "0005", .b = "7", .expected = {4, 2, 1, 0, 0}},
        {.a = "00", .b = "0", .expected = {2, 0, 0}},
        {.a = "", .b = "", .expected = {0}},
        {.a = "", .b = "5", .expected = {1, 5}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.a + " + " + r.b);
        long_num<10> sum{};
        ASSERT_TRUE(add_long(sum, from_digits<10>(r.a), from_digits<10>(r.b)));
        EXPECT_EQ(in_use(sum), r.expected);
    }
}

TEST(add_long, may_add_into_one_of_its_operands) {
    long_num<10> total = from_digits<10>("615");
    // total is both an addend and the destination, so each of its elements must be read before the
    // sum's element is stored over it.
    ASSERT_TRUE(add_long(total, from_digits<10>("4920"), total));
    EXPECT_EQ(written(total), "5535");
}

TEST(add_long, addends_and_destination_of_other_capacities) {
    // An addend reads as 0 past its capacity, below the other's count.
    long_num<6> sum{};
    ASSERT_TRUE(add_long(sum, from_digits<2>("12"), from_digits<5>("99999")));
    EXPECT_EQ(written(sum), "100011");
    // The same sum with the addends swapped, since either one may be the shorter.
    ASSERT_TRUE(add_long(sum, from_digits<5>("99999"), from_digits<2>("12")));
    EXPECT_EQ(written(sum), "100011");
    // A destination shorter than the longer addend has no room.
    long_num<3> short_sum{};
    // The sum 1235 has no final carry; the four digits of the addend alone are too many for three
    // elements.
    EXPECT_FALSE(add_long(short_sum, from_digits<5>("1234"), from_digits<2>("1")));
}

TEST(add_long, reports_a_final_carry_without_room) {
    long_num<3> a = from_digits<3>("999");
    long_num<3> sum{};
    EXPECT_FALSE(add_long(sum, a, from_digits<3>("1")));
    long_num<4> wide{};
    // The same sum succeeds with one element more, so the refusal above came from the carry alone.
    EXPECT_TRUE(add_long(wide, a, from_digits<3>("1")));
    EXPECT_EQ(written(wide), "1000");
}

}  // namespace
