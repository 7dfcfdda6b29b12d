// SPDX-License-Identifier: MIT
// Every form of the core's hot loops that this build and CPU have, against
// the portable forms, which are the definition: on the same rows and random
// inputs each form must give the same elements, the same counts, the same
// bytes and the same failures. The portable forms themselves are held to
// the operations' definitions in single statements
// (tests/support/statement_loops.h), and to GMP in long_num_test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cpu.h"
#if CORE_FAST_SSE2 && CORE_FAST_LIMBS128
#include "fast/sse2.h"
#endif
#if CORE_FAST_WORDS
#include "fast/limbs.h"
#endif
#include "fixtures.h"
#include "long_num.h"
#include "long_text.h"
#include "run_error.h"
#include "statement_loops.h"

namespace {

namespace statements = support::statements;

// ---------------------------------------------------------------------------
// The forms.

// The sets of forms a build may have, in the order cpu lists them.
const char* const set_names[] = {"portable", "words", "sse2"};

// The set that must run from the start: the fastest this build has and this
// CPU can run, found out here from the build's files and the CPU itself
// rather than from the core's choice.
const char* expected_first_set() {
#if CORE_FAST_SSE2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("sse2")) return "sse2";
#endif
#if CORE_FAST_WORDS
    return "words";
#else
    return "portable";
#endif
}

// The sets that this build has and this CPU can run, found out the same way.
std::vector<std::string> expected_sets() {
    std::vector<std::string> sets = {"portable"};
#if CORE_FAST_WORDS
    sets.emplace_back("words");
#endif
    if (std::string(expected_first_set()) == "sse2") sets.emplace_back("sse2");
    return sets;
}

// Asked first in a fresh process, before any form has run: the list must
// already be whole, or the tests of each form would skip the missing ones.
TEST(form_choice, every_set_the_build_and_the_cpu_have_is_listed) {
    std::vector<std::string> listed;
    for (std::int32_t i = 0; i < cpu::form_count(); ++i) listed.emplace_back(cpu::form(i).name);
    EXPECT_EQ(listed, expected_sets());
}

// Each test of ctest runs in a process of its own, so this is the core's
// first choice: the tools get the fastest forms wherever they can run.
TEST(form_choice, the_fastest_set_runs_from_the_start) {
    EXPECT_STREQ(cpu::chosen().name, expected_first_set());
    EXPECT_STREQ(cpu::form(cpu::form_count() - 1).name, expected_first_set());
    EXPECT_STREQ(cpu::form(0).name, "portable");
}

class each_form : public ::testing::TestWithParam<std::int32_t> {
  protected:
    void SetUp() override {
        if (GetParam() >= cpu::form_count()) GTEST_SKIP() << "no " << set_names[GetParam()] << " forms here";
        cpu::choose(GetParam());
        // Each set must really run its own forms, or the sets compared here
        // would be one.
        ASSERT_STREQ(cpu::chosen().name, set_names[GetParam()]);
    }
    void TearDown() override { cpu::choose(cpu::form_count() - 1); }

    // What f gives with the portable forms.
    template <typename F>
    auto by_portable(F f) {
        cpu::choose(0);
        auto result = f();
        cpu::choose(GetParam());
        return result;
    }
};

class fast_mul_long : public each_form {};
class fast_mul_small : public each_form {};
class fast_read_digits : public each_form {};
class fast_read_digits_death : public each_form {};
class fast_skip_line : public each_form {};
class fast_write_long : public each_form {};
class fast_scan : public each_form {};
class fast_run : public each_form {};

std::string set_name(const ::testing::TestParamInfo<std::int32_t>& info) { return set_names[info.param]; }

INSTANTIATE_TEST_SUITE_P(forms, fast_mul_long, ::testing::Range(0, 3), set_name);
INSTANTIATE_TEST_SUITE_P(forms, fast_mul_small, ::testing::Range(0, 3), set_name);
INSTANTIATE_TEST_SUITE_P(forms, fast_read_digits, ::testing::Range(0, 3), set_name);
INSTANTIATE_TEST_SUITE_P(forms, fast_read_digits_death, ::testing::Range(0, 3), set_name);
INSTANTIATE_TEST_SUITE_P(forms, fast_skip_line, ::testing::Range(0, 3), set_name);
INSTANTIATE_TEST_SUITE_P(forms, fast_write_long, ::testing::Range(0, 3), set_name);
INSTANTIATE_TEST_SUITE_P(forms, fast_scan, ::testing::Range(0, 3), set_name);
INSTANTIATE_TEST_SUITE_P(forms, fast_run, ::testing::Range(0, 3), set_name);

// ---------------------------------------------------------------------------
// Random inputs.

using elements = std::vector<std::int32_t>;  // element 0 the count

// The count and the elements in use.
elements in_use(const std::int32_t* x) { return elements(x, x + x[0] + 1); }

// Text for the digit runs: mostly digits, with blanks, letters, signs, line
// ends, bytes above 127 and now and then a 26; several buffers long at times.
std::string random_text(std::mt19937& rng, std::size_t max_len, int ctrl_z_per_mille) {
    static const std::string others = " \t-+,.abcXYZ/:\n\n\r\x7f\x80\xff";  // / and : border the digits
    std::uniform_int_distribution<std::size_t> length(0, max_len);
    std::uniform_int_distribution<int> kind(0, 999);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<std::size_t> other(0, others.size() - 1);
    std::uniform_int_distribution<std::size_t> run(1, 300);
    std::string s;
    std::size_t n = length(rng);
    while (s.size() < n) {
        int k = kind(rng);
        if (k < ctrl_z_per_mille) s += '\x1a';
        else if (k < 500) s += static_cast<char>('0' + digit(rng));
        else if (k < 520) s.append(run(rng), 'q');  // a long stretch without digits
        else if (k < 530) {                          // a long run of digits
            for (std::size_t i = run(rng); i > 0; --i) s += static_cast<char>('0' + digit(rng));
        }
        else s += others[other(rng)];
    }
    return s;
}

// A long number of count digits, whose top element is sometimes large.
elements random_number(std::mt19937& rng, std::int32_t count, bool large_top) {
    std::uniform_int_distribution<std::int32_t> digit(0, 9);
    std::uniform_int_distribution<std::int32_t> top(10, 2147483647);
    elements x(static_cast<std::size_t>(count) + 1);
    x[0] = count;
    for (std::int32_t i = 1; i <= count; ++i) x[static_cast<std::size_t>(i)] = digit(rng);
    if (large_top && count > 0) x[static_cast<std::size_t>(count)] = top(rng);
    return x;
}

std::int32_t random_count(std::mt19937& rng, std::int32_t max) {
    static const std::int32_t edges[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33};
    std::uniform_int_distribution<int> pick(0, 3);
    if (pick(rng) == 0) return edges[std::uniform_int_distribution<std::size_t>(0, std::size(edges) - 1)(rng)];
    return std::uniform_int_distribution<std::int32_t>(0, max)(rng);
}

// Factors from every range the fast paths tell apart, negative ones too.
std::int64_t random_factor(std::mt19937& rng) {
    static const std::int64_t edges[] = {0,      1,      2,      9,          10,         11,
                                         14,     15,     16,     25,
                                         131071, 131072, 131073, 262144,     524288,     1048575,
                                         214748364, 2147483647, 2147483648LL,
                                         -1,     -7,     -131072, -2147483648LL};
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
        case 0: return edges[std::uniform_int_distribution<std::size_t>(0, std::size(edges) - 1)(rng)];
        case 1: return std::uniform_int_distribution<std::int64_t>(0, 1000)(rng);
        case 5: return std::uniform_int_distribution<std::int64_t>(0, 20)(rng);  // the tables' k and above
        case 2: return std::uniform_int_distribution<std::int64_t>(0, 131072)(rng);
        case 3: return std::uniform_int_distribution<std::int64_t>(0, 2147483648LL)(rng);
        default: return std::uniform_int_distribution<std::int64_t>(-2147483648LL, -1)(rng);
    }
}

// ---------------------------------------------------------------------------
// Reading digits.

struct read_outcome {
    bool fits;
    elements number;
    std::string rest;
};

read_outcome read_by_statements(const std::string& text, const elements& start, std::int32_t cap, bool up_to_eof) {
    unit::reader in(text);
    elements x(static_cast<std::size_t>(cap) + 1, 0);
    std::copy(start.begin(), start.end(), x.begin());
    bool fits = statements::read_digits(x.data(), cap, in.f, up_to_eof ? at_eof : at_eoln);
    return {fits, in_use(x.data()), fits ? unit::rest_of(in.f) : ""};
}

TEST_P(fast_read_digits, takes_the_same_digits_and_leaves_the_same_rest) {
    std::mt19937 rng(11);
    for (int round = 0; round < 400; ++round) {
        std::string text = random_text(rng, round % 4 == 0 ? 13000 : 600, round % 3 == 0 ? 2 : 0);
        bool up_to_eof = round % 2 == 1;
        elements start = random_number(rng, random_count(rng, 20), false);
        const std::int32_t cap = 16384;
        read_outcome expected = read_by_statements(text, start, cap, up_to_eof);
        ASSERT_TRUE(expected.fits);
        SCOPED_TRACE("round " + std::to_string(round));

        unit::reader in(text);
        elements x(static_cast<std::size_t>(cap) + 1, 0);
        std::copy(start.begin(), start.end(), x.begin());
        long_ops::read_digits(x.data(), cap, in.f, up_to_eof ? digit_stop::at_eof : digit_stop::at_eoln);
        EXPECT_EQ(pending_failure(), 0);
        EXPECT_EQ(in_use(x.data()), expected.number);
        EXPECT_EQ(unit::rest_of(in.f), expected.rest);
    }
}

// The turn-round of what was read at every length around the steps of its
// fast form (eight elements from each end), on top of digits held before:
// the elements of the plain loop.
TEST_P(fast_read_digits, turns_round_runs_of_every_length_around_the_steps) {
    for (std::int32_t held : {0, 1, 7, 8, 9, 17}) {
        for (std::int32_t count = 0; count <= 70; ++count) {
            std::string text;
            for (std::int32_t i = 0; i < count; ++i) text += static_cast<char>('0' + (i * 7 + 3) % 10);
            text += "\r\n";
            elements start(static_cast<std::size_t>(held) + 1);
            start[0] = held;
            for (std::int32_t i = 1; i <= held; ++i) start[static_cast<std::size_t>(i)] = i % 10;
            read_outcome expected = read_by_statements(text, start, 200, false);
            SCOPED_TRACE(std::to_string(held) + " held, " + std::to_string(count) + " read");
            unit::reader in(text);
            elements x(201, 0);
            std::copy(start.begin(), start.end(), x.begin());
            long_ops::read_digits(x.data(), 200, in.f, digit_stop::at_eoln);
            ASSERT_EQ(in_use(x.data()), expected.number);
        }
    }
}

// The turn-round's fast form alone, on runs of every length around its
// steps: the first m elements from each end swapped, m at most half the
// run, the middle untouched for the plain loop to turn round.
TEST_P(fast_read_digits, the_turn_round_steps_swap_at_most_half_the_run) {
    auto steps = cpu::chosen().reverse_steps;
    if (steps == nullptr) GTEST_SKIP() << "no fast turn-round in this set";
    for (std::int32_t n = 0; n <= 70; ++n) {
        elements x(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = i * 3 + 1;
        const elements before = x;
        SCOPED_TRACE("length " + std::to_string(n));
        const std::int32_t m = steps(x.data(), n);
        ASSERT_GE(m, 0);
        ASSERT_LE(2 * m, n);
        for (std::int32_t k = 0; k < n; ++k) {
            bool swapped = k < m || k >= n - m;
            ASSERT_EQ(x[static_cast<std::size_t>(k)], before[static_cast<std::size_t>(swapped ? n - 1 - k : k)])
                << "element " << k;
        }
    }
}

// A short last block leaves the bytes of the block before it in the buffer
// past its end: none of them may join the number, digits as they are.
TEST_P(fast_read_digits, takes_nothing_past_the_end_of_a_short_last_block) {
    std::string block1 = std::string(600, ' ') + std::string(100, '9');
    block1 += std::string(text_buffer_size - block1.size(), ' ');
    std::string block2 = std::string(500, ' ') + std::string(100, '8');
    elements number(201);
    number[0] = 200;
    for (std::size_t i = 1; i <= 200; ++i) number[i] = i <= 100 ? 8 : 9;
    for (digit_stop stop : {digit_stop::at_eoln, digit_stop::at_eof}) {
        unit::reader in(block1 + block2);
        elements x(1001, 0);
        long_ops::read_digits(x.data(), 1000, in.f, stop);
        EXPECT_EQ(in_use(x.data()), number);
    }
}

// A digit beyond the room ends the run with 201 exactly when the plain loop
// finds no room for it; a run that just fits does not fail.
TEST_P(fast_read_digits_death, fails_with_201_exactly_where_a_digit_has_no_room) {
    std::mt19937 rng(12);
    for (int round = 0; round < 24; ++round) {
        std::string text = random_text(rng, round % 2 == 0 ? 9000 : 900, 0);
        std::int32_t digits = 0;
        for (char c : text) digits += c >= '0' && c <= '9';
        bool up_to_eof = round % 3 != 0;
        // A room just below, at or above the digits the run would take.
        std::int32_t cap = std::max<std::int32_t>(1, digits - 1 + round % 3);
        read_outcome expected = read_by_statements(text, {0}, cap, up_to_eof);
        SCOPED_TRACE("round " + std::to_string(round) + ", room " + std::to_string(cap));
        auto run = [&] {
            unit::reader in(text);
            elements x(static_cast<std::size_t>(cap) + 1, 0);
            long_ops::read_digits(x.data(), cap, in.f, up_to_eof ? digit_stop::at_eof : digit_stop::at_eoln);
            bool same = in_use(x.data()) == expected.number && unit::rest_of(in.f) == expected.rest;
            platform::exit_process(same ? 0 : 1);
        };
        if (expected.fits) {
            EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
        } else {
            EXPECT_EXIT(run(), ::testing::ExitedWithCode(capacity_failure), "");
        }
    }
}

// digit_values over a run of digits ended by a byte that is no digit in
// each place (or by none), that byte alone or all bytes from there on, for
// each limit: exactly the digits before that byte and the limit, whatever
// stands after them.
TEST_P(fast_read_digits, digit_values_stops_at_the_first_non_digit_and_at_the_limit) {
    const unsigned char odd[] = {'/', ':', 'x', ' ', 0, 0x80 + '5', 0xFF};
    for (unsigned char base : {static_cast<unsigned char>('9'), static_cast<unsigned char>('0')}) {
        for (std::int32_t at = 0; at <= 48; ++at) {
            for (unsigned char v : odd) {
                for (bool rest_too : {false, true}) {
                    unsigned char b[64];
                    for (std::int32_t i = 0; i < 64; ++i)
                        b[i] = base == '0' ? static_cast<unsigned char>('0' + (i * 7) % 10) : base;
                    for (std::int32_t i = at; i < (rest_too ? 48 : at + 1) && i < 48; ++i) b[i] = v;
                    for (std::int32_t max = 0; max <= 48; ++max) {
                        SCOPED_TRACE("odd byte " + std::to_string(v) + " at " + std::to_string(at) +
                                     (rest_too ? " and on" : "") + ", limit " + std::to_string(max));
                        std::int32_t out[64];
                        for (std::int32_t& e : out) e = -7;
                        std::int32_t want = at < max ? at : max;
                        ASSERT_EQ(digit_values(out, b, max), want);
                        for (std::int32_t i = 0; i < want; ++i) ASSERT_EQ(out[i], b[i] - '0');
                        for (std::int32_t i = want; i < 64; ++i) ASSERT_EQ(out[i], -7) << "element " << i;
                    }
                }
            }
        }
    }
}

// Words whose bytes differ from digits in their high nibbles alone: each
// byte a 2 or a 3 in its low nibble under a high nibble of 0, 3, 5 or B,
// every pattern of them over eight bytes (repeated over the next eight). Only the leading bytes under a 3 are
// digits, and only those may be taken.
TEST_P(fast_read_digits, digit_values_takes_no_byte_that_is_a_digit_in_its_low_nibble_alone) {
    const unsigned char highs[] = {0x00, 0x30, 0x50, 0xB0};
    for (std::int32_t pattern = 0; pattern < (1 << 16); ++pattern) {
        unsigned char b[16];
        for (std::int32_t i = 0; i < 16; ++i)
            b[i] = static_cast<unsigned char>(highs[(pattern >> (2 * (i % 8))) & 3] | (2 + i % 2));
        std::int32_t want = 0;
        while (want < 16 && b[want] >= '0' && b[want] <= '9') ++want;
        std::int32_t out[16];
        SCOPED_TRACE("pattern " + std::to_string(pattern));
        ASSERT_EQ(digit_values(out, b, 16), want);
        for (std::int32_t i = 0; i < want; ++i) ASSERT_EQ(out[i], b[i] - '0');
    }
}

TEST_P(fast_skip_line, stops_after_the_same_lf) {
    std::mt19937 rng(13);
    for (int round = 0; round < 300; ++round) {
        std::string text = random_text(rng, round % 5 == 0 ? 12000 : 400, round % 4 == 0 ? 1 : 0);
        if (round % 3 == 0) std::erase(text, '\n');  // lines longer than a buffer
        SCOPED_TRACE("round " + std::to_string(round));
        unit::reader plain(text);
        unit::reader fast(text);
        for (int line = 0; line < 3; ++line) {
            statements::skip_line(plain.f);
            skip_line(fast.f);
        }
        EXPECT_EQ(unit::rest_of(fast.f), unit::rest_of(plain.f));
    }
}

TEST_P(fast_scan, finds_the_byte_the_portable_scan_finds) {
    std::mt19937 rng(14);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> sparse(0, 199);
    for (int round = 0; round < 2000; ++round) {
        std::vector<unsigned char> b(static_cast<std::size_t>(std::uniform_int_distribution<int>(0, 300)(rng)));
        // Mostly bytes that do not matter, so that whole blocks pass: letters,
        // or blanks, bytes next to the digits and above 127, which a word
        // scan must test exactly.
        static const unsigned char fillers[] = {'q', ' ', '/', ':', 0xB0, 0xB9, 0xFF, 0x1B};
        const unsigned char filler = fillers[round % 8 < 4 ? 0 : round % 8];
        for (unsigned char& c : b) c = sparse(rng) == 0 ? static_cast<unsigned char>(byte(rng)) : filler;
        std::int32_t size = static_cast<std::int32_t>(b.size());
        std::int32_t from = std::uniform_int_distribution<std::int32_t>(0, size)(rng);
        std::int32_t to = std::uniform_int_distribution<std::int32_t>(from, size)(rng);
        // The stops the layer uses (CR, LF, 26), and now and then any byte.
        static const unsigned char used[] = {13, 10, 26};
        unsigned char stop = round % 4 == 0 ? static_cast<unsigned char>(byte(rng)) : used[round % 3];
        SCOPED_TRACE("round " + std::to_string(round));
        std::int32_t with_digits = by_portable([&] { return next_byte_that_matters<true>(b.data(), from, to, stop); });
        std::int32_t without = by_portable([&] { return next_byte_that_matters<false>(b.data(), from, to, stop); });
        // The portable scan itself: the first byte that is 26 or the stop,
        // and the first digit before it.
        std::int32_t first = from;
        while (first < to && b[static_cast<std::size_t>(first)] != 26 && b[static_cast<std::size_t>(first)] != stop)
            ++first;
        std::int32_t first_digit = from;
        while (first_digit < first && (b[static_cast<std::size_t>(first_digit)] < '0' ||
                                       b[static_cast<std::size_t>(first_digit)] > '9'))
            ++first_digit;
        ASSERT_EQ(without, first);
        ASSERT_EQ(with_digits, first_digit);
        EXPECT_EQ(next_byte_that_matters<true>(b.data(), from, to, stop), with_digits);
        EXPECT_EQ(next_byte_that_matters<false>(b.data(), from, to, stop), without);
    }
}

// Long runs of the bytes a scan looks for, and of those bytes with the high
// bit flipped: a whole word or block of them must be seen, whatever its
// neighbours, and the first of them found wherever it starts.
TEST_P(fast_scan, finds_the_first_byte_of_a_run_of_stops) {
    const unsigned char stops[] = {13, 10, 26};
    for (unsigned char stop : stops) {
        for (unsigned char run : {stop, static_cast<unsigned char>(26), static_cast<unsigned char>(stop ^ 0x80),
                                  static_cast<unsigned char>(26 ^ 0x80), static_cast<unsigned char>('7')}) {
            for (std::int32_t at = 0; at < 40; ++at) {
                std::vector<unsigned char> b(80, 'q');
                for (std::size_t i = static_cast<std::size_t>(at); i < b.size(); ++i) b[i] = run;
                const auto size = static_cast<std::int32_t>(b.size());
                SCOPED_TRACE("stop " + std::to_string(stop) + ", a run of " + std::to_string(run) + " from " +
                             std::to_string(at));
                bool matters = run == stop || run == 26;
                EXPECT_EQ(next_byte_that_matters<false>(b.data(), 0, size, stop), matters ? at : size);
                EXPECT_EQ(next_byte_that_matters<true>(b.data(), 0, size, stop), matters || run == '7' ? at : size);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Multiplying by an integer.

TEST_P(fast_mul_small, gives_the_same_elements_and_counts) {
    std::mt19937 rng(21);
    const std::int32_t cap = 1002;
    for (int round = 0; round < 3000; ++round) {
        elements src = random_number(rng, random_count(rng, 1000), round % 3 == 0);
        // Now and then elements above 9 below the top, or a negative one.
        if (round % 7 == 0 && src[0] > 0) {
            std::uniform_int_distribution<std::int32_t> at(1, src[0]);
            std::uniform_int_distribution<std::int32_t> value(-20, 40);
            static const std::int32_t large[] = {16, 99, 1000, 65535, 65536, 1 << 20, 2147483647};
            for (int k = 0; k < 3; ++k)
                src[static_cast<std::size_t>(at(rng))] =
                    k == 2 ? large[std::uniform_int_distribution<std::size_t>(0, 6)(rng)] : value(rng);
        }
        std::int64_t k = random_factor(rng);
        std::int32_t dst_cap = round % 5 == 0 ? std::max<std::int32_t>(0, src[0] + round % 3 - 1) : cap;
        SCOPED_TRACE("round " + std::to_string(round) + ", count " + std::to_string(src[0]) + ", k " +
                     std::to_string(k));
        elements plain(cap + 1, 0x5A5A5A5A);
        elements fast(cap + 1, 0x5A5A5A5A);
        bool plain_fits = by_portable([&] { return long_ops::mul_small(plain.data(), dst_cap, src.data(), k); });
        bool fast_fits = long_ops::mul_small(fast.data(), dst_cap, src.data(), k);
        ASSERT_EQ(fast_fits, plain_fits);
        if (plain_fits) {
            ASSERT_EQ(fast, plain) << "elements in use, and those above left alone";
        }
    }
}

TEST_P(fast_mul_small, may_write_over_its_source_like_the_plain_loop) {
    std::mt19937 rng(22);
    for (int round = 0; round < 200; ++round) {
        elements x = random_number(rng, random_count(rng, 900), round % 2 == 0);
        x.resize(1002, 0);
        elements plain = x;
        std::int64_t k = random_factor(rng);
        elements src = x;
        bool plain_fits = by_portable([&] { return long_ops::mul_small(plain.data(), 1001, src.data(), k); });
        ASSERT_EQ(long_ops::mul_small(x.data(), 1001, x.data(), k), plain_fits);
        EXPECT_EQ(in_use(x.data()), in_use(plain.data()));
    }
}

// The largest step values: elements of 10 to 15 in every place of a group
// of sixteen, and the top element beside or inside the last group, for the
// factors on both sides of the tables' limit and of the limits of the
// 32-bit and 64-bit groups (a group of four 15s times k must fit), in place
// and not.
TEST_P(fast_mul_small, elements_up_to_15_in_every_place) {
    struct row {
        std::int32_t count;
        std::int32_t fill;  // every element
        std::int32_t odd;   // one element other than fill, put in each place in turn
    };
    const row rows[] = {{.count = 16, .fill = 15, .odd = 9},   {.count = 17, .fill = 15, .odd = 16},
                        {.count = 32, .fill = 9, .odd = 15},   {.count = 33, .fill = 9, .odd = 10},
                        {.count = 47, .fill = 15, .odd = 0},   {.count = 48, .fill = 9, .odd = 16},
                        {.count = 32, .fill = 9, .odd = -1},   {.count = 31, .fill = 15, .odd = 2147483647},
                        {.count = 40, .fill = 0, .odd = 255},  {.count = 64, .fill = 15, .odd = 12}};
    const std::int64_t factors[] = {0,      1,      2,      9,      10,         14,         15,           16, 17, 25,
                                    99,     131071, 131072, 262143, 2147483647, 2147483648LL, 2147483649LL};
    for (const row& r : rows) {
        for (std::int32_t at = 1; at <= r.count; ++at) {
            elements src(static_cast<std::size_t>(r.count) + 3, r.fill);
            src[0] = r.count;
            src[static_cast<std::size_t>(at)] = r.odd;
            for (std::int64_t k : factors) {
                SCOPED_TRACE("count " + std::to_string(r.count) + ", fill " + std::to_string(r.fill) + ", " +
                             std::to_string(r.odd) + " at " + std::to_string(at) + ", k " + std::to_string(k));
                std::int32_t cap = r.count + 2;
                elements plain(src.size(), 0x5A5A5A5A);
                elements fast(src.size(), 0x5A5A5A5A);
                bool plain_fits = by_portable([&] { return long_ops::mul_small(plain.data(), cap, src.data(), k); });
                ASSERT_EQ(long_ops::mul_small(fast.data(), cap, src.data(), k), plain_fits);
                if (plain_fits) {
                    ASSERT_EQ(fast, plain);
                }
                elements x = src;
                ASSERT_EQ(long_ops::mul_small(x.data(), cap, x.data(), k), plain_fits);
                if (plain_fits) {
                    ASSERT_EQ(in_use(x.data()), in_use(plain.data())) << "in place";
                }
            }
        }
    }
}

// The repeated multiplication of bigpow and permcount: every step gives the
// same elements, and the step whose product has no room (where the tools end
// with 201) is the same.
TEST_P(fast_mul_small, repeated_steps_run_out_of_room_at_the_same_step) {
    struct row {
        std::int64_t base;  // 0: the factor is the step number, as in the table of factorials
        std::int32_t cap;
    };
    std::mt19937 rng(23);
    std::vector<row> rows = {
        {.base = 2, .cap = 1000},          {.base = 3, .cap = 1000},      {.base = 7, .cap = 1000},
        {.base = 10, .cap = 1000},         {.base = 11, .cap = 1000},     {.base = 99, .cap = 1000},
        {.base = 15, .cap = 1000},         {.base = 16, .cap = 1000},
        {.base = 0, .cap = 1000},          {.base = 131071, .cap = 1000}, {.base = 131072, .cap = 1000},
        {.base = 2147483647, .cap = 1000}, {.base = 2147483648LL, .cap = 1000},
        {.base = 2, .cap = 37},            {.base = 0, .cap = 64}};
    for (int extra = 0; extra < 12; ++extra)
        rows.push_back({.base = std::uniform_int_distribution<std::int64_t>(2, 2147483648LL)(rng),
                        .cap = std::uniform_int_distribution<std::int32_t>(1, 1000)(rng)});
    for (const row& r : rows) {
        SCOPED_TRACE("base " + std::to_string(r.base) + ", room " + std::to_string(r.cap));
        elements plain(static_cast<std::size_t>(r.cap) + 1, 0);
        elements plain_next = plain;
        plain[0] = 1;
        plain[1] = 1;
        elements fast = plain;
        elements fast_next = plain_next;
        std::int64_t step = 1;
        for (;; ++step) {
            std::int64_t k = r.base == 0 ? step : r.base;
            bool plain_fits =
                by_portable([&] { return long_ops::mul_small(plain_next.data(), r.cap, plain.data(), k); });
            bool fast_fits = long_ops::mul_small(fast_next.data(), r.cap, fast.data(), k);
            ASSERT_EQ(fast_fits, plain_fits) << "step " << step;
            if (!plain_fits) break;
            ASSERT_EQ(in_use(fast_next.data()), in_use(plain_next.data())) << "step " << step;
            long_ops::copy(plain.data(), plain_next.data());
            long_ops::copy(fast.data(), fast_next.data());
        }
        EXPECT_GT(step, 1);
    }
}

// ---------------------------------------------------------------------------
// Multiplying two long numbers.

TEST_P(fast_mul_long, gives_the_elements_and_the_count_of_the_rows) {
    std::mt19937 rng(31);
    const std::int32_t cap = 2000;
    for (int round = 0; round < 300; ++round) {
        std::int32_t na = random_count(rng, 1000);
        std::int32_t nb = random_count(rng, 1000);
        if (round < 8) {  // the longest factors, and the lengths around a limb
            na = round < 4 ? 1000 : 7 + round;
            nb = round % 2 == 0 ? 1000 : 9 - round % 4;
        }
        elements a = random_number(rng, na, false);
        elements b = random_number(rng, nb, false);
        std::uniform_int_distribution<int> pattern(0, 5);
        for (elements* x : {&a, &b}) {
            int p = pattern(rng);
            for (std::size_t i = 1; i < x->size(); ++i) {
                if (p == 0) (*x)[i] = 9;                                // all nines
                if (p == 1) (*x)[i] = 0;                                // all zeros
                if (p == 2 && i + 3 > x->size()) (*x)[i] = 0;           // zeros in front
            }
        }
        SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(na) + " x " + std::to_string(nb));
        elements plain;
        ASSERT_TRUE(by_portable([&] { return statements::product_by_rows(plain, a.data(), b.data(), cap); }));
        // Another product first, so that the stack holds its limbs and
        // columns: a column read before it is set gives a wrong digit.
        elements before(cap + 1, 0);
        ASSERT_TRUE(long_ops::mul_long(before.data(), cap, b.data(), a.data()));
        elements fast(cap + 1, 0);
        ASSERT_TRUE(long_ops::mul_long(fast.data(), cap, a.data(), b.data()));
        ASSERT_EQ(fast, plain);
    }
}

// Lengths around the limbs of eight and sixteen digits, factors of all
// nines (the largest columns and carries), of zeros, and of nines over
// zeros, where a carry runs through many limbs: the elements of the rows.
TEST_P(fast_mul_long, gives_the_rows_elements_around_limb_lengths_with_nines_and_zeros) {
    const std::int32_t lengths[] = {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 48, 63, 64, 65, 1000, 2048};
    const std::int32_t cap = 2 * long_ops::mul_long_max + 2;
    auto fill = [](std::int32_t n, int kind) {
        elements x(static_cast<std::size_t>(n) + 1);
        x[0] = n;
        for (std::int32_t i = 1; i <= n; ++i)
            x[static_cast<std::size_t>(i)] = kind == 0 ? 9 : kind == 1 ? 0 : kind == 2 ? (i == n ? 1 : 0) : (i * 7 + 3) % 10;
        return x;
    };
    for (std::int32_t na : lengths) {
        for (std::int32_t nb : lengths) {
            if ((na > 64 || nb > 64) && na != nb && na > 2 && nb > 2) continue;  // the long ones with each short one
            for (int kind_a = 0; kind_a < 4; ++kind_a) {
                for (int kind_b : {0, 3}) {
                    elements a = fill(na, kind_a);
                    elements b = fill(nb, kind_b);
                    SCOPED_TRACE(std::to_string(na) + " x " + std::to_string(nb) + ", kinds " + std::to_string(kind_a) +
                                 " " + std::to_string(kind_b));
                    elements plain;
                    ASSERT_TRUE(by_portable([&] { return statements::product_by_rows(plain, a.data(), b.data(), cap); }));
                    elements fast(cap + 1, 0);
                    ASSERT_TRUE(long_ops::mul_long(fast.data(), cap, a.data(), b.data()));
                    ASSERT_EQ(fast, plain);
                }
            }
        }
    }
}

// Near-square products long enough for Karatsuba's split of the limbs: at
// both sides of the shortest factor it takes (60 limbs), of the ratio of
// the factors' lengths it takes (three to four), of the padding to 32
// limbs, at lengths padded to 192 and 224 limbs (split by halves down to
// rows of 24 and 28, their halves' sums the longest arrays of the split
// hold), and at the longest factors; all nines give the largest middle
// terms, nines over zeros a carry through the halves.
TEST_P(fast_mul_long, gives_the_rows_elements_around_the_split_lengths) {
    const std::int32_t pairs[][2] = {{479, 479}, {480, 480}, {481, 481}, {480, 640}, {479, 640}, {481, 641},
                                     {511, 511}, {512, 512}, {513, 513}, {767, 1024}, {768, 1024}, {1000, 1000},
                                     {999, 1001}, {1024, 1025}, {1536, 1536}, {1792, 1792}, {1536, 2048},
                                     {2047, 2048}, {2048, 2048}};
    const std::int32_t cap = 2 * long_ops::mul_long_max + 2;
    auto fill = [](std::int32_t n, int kind) {
        elements x(static_cast<std::size_t>(n) + 1);
        x[0] = n;
        for (std::int32_t i = 1; i <= n; ++i)
            x[static_cast<std::size_t>(i)] = kind == 0 ? 9 : kind == 1 ? (i == n ? 9 : 0) : (i * 7 + i / 9 + 3) % 10;
        return x;
    };
    for (const auto& pair : pairs) {
        for (int kinds = 0; kinds < 5; ++kinds) {
            elements a = fill(pair[0], kinds < 3 ? kinds : 2);
            elements b = fill(pair[1], kinds < 3 ? (kinds == 1 ? 0 : kinds) : kinds - 3);
            SCOPED_TRACE(std::to_string(pair[0]) + " x " + std::to_string(pair[1]) + ", kinds " +
                         std::to_string(kinds));
            for (int turn = 0; turn < 2; ++turn) {
                elements plain;
                ASSERT_TRUE(by_portable([&] { return statements::product_by_rows(plain, a.data(), b.data(), cap); }));
                elements fast(cap + 1, 0);
                ASSERT_TRUE(long_ops::mul_long(fast.data(), cap, a.data(), b.data()));
                ASSERT_EQ(fast, plain);
                std::swap(a, b);
            }
        }
    }
}

// Every group of four digits a limb of the product can hold, in both
// halves of a limb: the longest factor made of the quads start, start + 1,
// ... (shifted by two digits every second round, so that each quad also
// stands across two limbs' halves) times 1, times 10^k and times 9: the
// elements of the rows.
TEST_P(fast_mul_long, gives_the_rows_elements_for_every_quad_of_digits) {
    const std::int32_t longest = long_ops::mul_long_max;
    const std::int32_t cap = 2 * longest + 2;
    const std::int32_t quads = longest / 4 - 1;
    for (std::int32_t start = 0; start < 10000; start += quads) {
        for (std::int32_t shift : {0, 2}) {
            elements a(static_cast<std::size_t>(longest) + 1, 0);
            a[0] = longest;
            for (std::int32_t q = 0; q < quads; ++q)
                for (std::int32_t k = 0, v = (start + q) % 10000; k < 4; ++k, v /= 10)
                    a[static_cast<std::size_t>(1 + shift + 4 * q + k)] = v % 10;
            a[static_cast<std::size_t>(longest)] = 7;
            for (const elements& b : {elements{1, 1}, elements{3, 0, 0, 1}, elements{1, 9}}) {
                SCOPED_TRACE("quads from " + std::to_string(start) + ", shifted " + std::to_string(shift) +
                             ", factor of " + std::to_string(b[0]) + " digits");
                elements plain;
                ASSERT_TRUE(by_portable([&] { return statements::product_by_rows(plain, a.data(), b.data(), cap); }));
                elements fast(cap + 1, 0);
                ASSERT_TRUE(long_ops::mul_long(fast.data(), cap, a.data(), b.data()));
                ASSERT_EQ(fast, plain);
            }
        }
    }
}

TEST_P(fast_mul_long, takes_factors_of_exactly_the_longest_length_and_refuses_one_more) {
    std::mt19937 rng(37);
    const std::int32_t longest = long_ops::mul_long_max;
    const std::int32_t cap = 2 * longest + 2;
    elements a = random_number(rng, longest, false);
    elements b = random_number(rng, longest, false);
    a[static_cast<std::size_t>(longest)] = 9;  // a product of both counts' digits
    b[static_cast<std::size_t>(longest)] = 9;
    elements plain;
    ASSERT_TRUE(by_portable([&] { return statements::product_by_rows(plain, a.data(), b.data(), cap); }));
    elements fast(cap + 1, 0);
    ASSERT_TRUE(long_ops::mul_long(fast.data(), cap, a.data(), b.data()));
    EXPECT_EQ(fast, plain);
    EXPECT_EQ(fast[0], 2 * longest);

    elements longer = random_number(rng, longest + 1, false);
    EXPECT_FALSE(long_ops::mul_long(fast.data(), cap, longer.data(), b.data()));
    EXPECT_FALSE(long_ops::mul_long(fast.data(), cap, a.data(), longer.data()));
}

TEST_P(fast_mul_long, refuses_a_product_without_room_and_elements_that_are_no_digits) {
    elements a = {3, 9, 9, 9};
    elements b = {2, 9, 9};
    elements dst(6, 7);
    EXPECT_FALSE(long_ops::mul_long(dst.data(), 4, a.data(), b.data())) << "99 * 999 needs five elements";
    // Room for fewer elements than the rows give (a + b - 1) is no room,
    // whatever the product's top digit; the array ends at the room.
    for (std::int32_t room : {2, 3}) {
        elements short_room(static_cast<std::size_t>(room) + 1, 7);
        EXPECT_FALSE(long_ops::mul_long(short_room.data(), room, a.data(), b.data())) << "room " << room;
    }
    EXPECT_TRUE(long_ops::mul_long(dst.data(), 5, a.data(), b.data()));
    EXPECT_EQ(in_use(dst.data()), (elements{5, 1, 0, 9, 8, 9}));
    elements zeros = {2, 0, 0};
    EXPECT_TRUE(long_ops::mul_long(dst.data(), 4, a.data(), zeros.data()));
    EXPECT_EQ(in_use(dst.data()), (elements{4, 0, 0, 0, 0})) << "a + b - 1 elements, no more";
    // Nothing is written above the count, with room there or without (the
    // array ends at the room, so that a step past it is a memory fault).
    for (std::int32_t room : {4, 7}) {
        SCOPED_TRACE("room " + std::to_string(room));
        elements fitted(static_cast<std::size_t>(room) + 1, 7);
        EXPECT_TRUE(long_ops::mul_long(fitted.data(), room, a.data(), zeros.data()));
        elements want(fitted.size(), 7);
        for (std::size_t i = 0; i <= 4; ++i) want[i] = i == 0 ? 4 : 0;
        EXPECT_EQ(fitted, want);
    }
    elements not_digits = {2, 12, 1};
    EXPECT_FALSE(long_ops::mul_long(dst.data(), 5, a.data(), not_digits.data()));
    elements negative = {1, -1};
    EXPECT_FALSE(long_ops::mul_long(dst.data(), 5, negative.data(), a.data()));
    // The same inside a whole limb of eight digits, which is read eight
    // elements at a time.
    elements wide(13, 0);
    for (std::int32_t bad : {10, -1, 65536}) {
        SCOPED_TRACE(bad);
        elements limb = {9, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        limb[4] = bad;
        EXPECT_FALSE(long_ops::mul_long(wide.data(), 12, limb.data(), a.data()));
        EXPECT_FALSE(long_ops::mul_long(wide.data(), 12, a.data(), limb.data()));
    }
    // And in every place of factors read sixteen and thirty-two elements at
    // a time, where a value outside 0 to 9 must stay outside when narrowed.
    elements room(2 * 40 + 2, 0);
    for (std::int32_t n : {16, 17, 32, 33, 40}) {
        for (std::int32_t at : {0, 7, 8, 15, 16, 31, n - 1}) {
            if (at >= n) continue;
            for (std::int32_t bad : {10, -1, 65536, 32768, -32769}) {
                SCOPED_TRACE("length " + std::to_string(n) + ", element " + std::to_string(at) + " = " +
                             std::to_string(bad));
                elements x(static_cast<std::size_t>(n) + 1, 9);
                x[0] = n;
                x[1 + at] = bad;
                EXPECT_FALSE(long_ops::mul_long(room.data(), 2 * 40, x.data(), x.data()));
                EXPECT_FALSE(long_ops::mul_long(room.data(), 2 * 40, a.data(), x.data()));
            }
        }
    }
}

// The form's own answer to an element that is no digit, in a whole limb of
// eight digits and in the top limb of fewer: -1, as its contract says
// (mul_long takes any answer below 0 so, which would hide another).
TEST_P(fast_mul_long, the_digits_form_answers_minus_one_for_an_element_that_is_no_digit) {
    auto digits = cpu::chosen().mul_long_digits;
    if (digits == nullptr) GTEST_SKIP() << "no form of its own: mul_long tests the digits itself";
    const std::int32_t nine[2] = {9, 9};
    std::int32_t out[24];
    for (std::int32_t n : {3, 8, 19}) {
        for (std::int32_t at : {0, n - 1}) {
            for (std::int32_t bad : {10, -1}) {
                SCOPED_TRACE("length " + std::to_string(n) + ", element " + std::to_string(at) + " = " +
                             std::to_string(bad));
                std::int32_t x[19];
                for (std::int32_t& e : x) e = 7;
                x[at] = bad;
                EXPECT_EQ(digits(out, x, n, nine, 2), -1);
                EXPECT_EQ(digits(out, nine, 2, x, n), -1);
            }
        }
    }
}

#if CORE_FAST_WORDS
// The limbs of eight digits that the plain product and the SSE2 one read:
// the limbs of the digits, or -1 for an element that is no digit, in a
// whole limb or in the top one; and the digits of limbs, eight a limb and
// nothing past them.
TEST(plain_limbs, take_digits_to_limbs_and_back) {
    std::int32_t x[19];
    for (std::int32_t i = 0; i < 19; ++i) x[i] = (i * 7 + 3) % 10;
    fast::limbs::limb limbs[3] = {};
    ASSERT_EQ(fast::limbs::to_limbs(limbs, x, 19), 3);
    EXPECT_EQ(limbs[0], 25814703U);  // x[7] .. x[0]
    EXPECT_EQ(limbs[1], 81470369U);
    EXPECT_EQ(limbs[2], 925U);
    for (std::int32_t at : {0, 7, 16, 18}) {
        for (std::int32_t bad : {10, -1}) {
            SCOPED_TRACE("element " + std::to_string(at) + " = " + std::to_string(bad));
            std::int32_t keep = x[at];
            x[at] = bad;
            EXPECT_EQ(fast::limbs::to_limbs(limbs, x, 19), -1);
            x[at] = keep;
        }
    }
    const std::uint64_t back[3] = {25814703, 81470369, 99999999};
    std::int32_t digits[24];
    for (std::int32_t& d : digits) d = -7;
    fast::limbs::limb_digits_of(digits, back, 2);
    EXPECT_EQ(elements(digits, digits + 16), elements(x, x + 16));
    EXPECT_EQ(elements(digits + 16, digits + 24), elements(8, -7)) << "nothing past the limbs' digits";
}
#endif

#if CORE_FAST_SSE2 && CORE_FAST_LIMBS128
// The SSE2 column sums of eight-digit limbs, the product that 32-bit x86
// takes: x86-64 takes the limbs of sixteen digits instead but compiles
// these too, so they run here as well, where the sanitize build sees every
// read and write of their lanes and memcheck every read of a lane or limb
// never set. Lengths that give column counts around the blocks of twelve
// columns, and the longest factors, whose limbs fill every array: the
// elements of the rows, and nothing written past the product's places.
void expect_sse2_columns_give_the_rows(std::int32_t na, std::int32_t nb) {
    const std::int32_t cap = 2 * long_ops::mul_long_max + 2;
    for (bool nines : {true, false}) {
        elements a(static_cast<std::size_t>(na) + 1);
        elements b(static_cast<std::size_t>(nb) + 1);
        a[0] = na;
        b[0] = nb;
        for (std::int32_t i = 1; i <= na; ++i) a[static_cast<std::size_t>(i)] = nines ? 9 : (i * 7 + 3) % 10;
        for (std::int32_t i = 1; i <= nb; ++i) b[static_cast<std::size_t>(i)] = nines ? 9 : (i * 3 + 1) % 10;
        SCOPED_TRACE(std::to_string(na) + " x " + std::to_string(nb) + (nines ? ", nines" : ""));
        elements plain;
        ASSERT_TRUE(statements::product_by_rows(plain, a.data(), b.data(), cap));
        // The places below the top one, in an array of exactly their size.
        const std::int32_t below_top = na + nb - 1;
        elements places(static_cast<std::size_t>(below_top));
        std::int32_t top = fast::sse2::mul_long_digits(places.data(), a.data() + 1, na, b.data() + 1, nb);
        elements fast(cap + 1, 0);
        fast[0] = top != 0 ? below_top + 1 : below_top;
        std::copy(places.begin(), places.end(), fast.begin() + 1);
        fast[static_cast<std::size_t>(below_top) + 1] = top;
        ASSERT_EQ(fast, plain);
    }
}

// An element that is no digit, in a whole limb and in the top one: -1.
TEST(sse2_column_sums, answer_minus_one_for_an_element_that_is_no_digit) {
    const std::int32_t nine[2] = {9, 9};
    std::int32_t out[24];
    for (std::int32_t at : {0, 18}) {
        std::int32_t x[19];
        for (std::int32_t& e : x) e = 7;
        x[at] = 10;
        EXPECT_EQ(fast::sse2::mul_long_digits(out, x, 19, nine, 2), -1) << "element " << at;
        EXPECT_EQ(fast::sse2::mul_long_digits(out, nine, 2, x, 19), -1) << "element " << at;
    }
}

// 1 to 13 limbs: each block's first and last column at b's top and past
// it, and a's top limb at a block's end and just past it. Quick, so that
// memcheck runs it.
TEST(sse2_column_sums, give_the_rows_elements_around_their_blocks) {
    const std::int32_t lengths[] = {1, 8, 9, 17, 88, 89, 96, 97};
    for (std::int32_t na : lengths)
        for (std::int32_t nb : lengths) expect_sse2_columns_give_the_rows(na, nb);
}

TEST(sse2_column_sums, give_the_rows_elements_at_the_longest_factors) {
    const std::int32_t lengths[] = {1, 8, 9, 17, 88, 89, 96, 97, 2041, 2048};
    for (std::int32_t na : lengths)
        for (std::int32_t nb : lengths)
            if (na > 97 || nb > 97) expect_sse2_columns_give_the_rows(na, nb);
}
#endif

// ---------------------------------------------------------------------------
// Writing.

// The bytes written for x after a prefix, by the plain loop or the fast one.
std::string written(const elements& x, const std::string& prefix, bool fast) {
    unit::scratch dir;
    text_file f;
    clear_failure();
    open_write(f, dir.path("out").c_str());
    write_str(f, prefix.c_str());
    end_write(f);
    if (fast) long_ops::write(f, x.data());
    else statements::write(f, x.data());
    write_str(f, "|");
    close_file(f);
    EXPECT_EQ(pending_failure(), 0);
    return dir.read("out");
}

// Every short length, all digits, with the buffer empty or with room for
// fewer digits than the number has: no step may take more elements than
// there are, or than there is room for.
TEST_P(fast_write_long, writes_the_same_bytes_for_every_short_length) {
    for (std::int32_t count = 1; count <= 40; ++count) {
        for (std::size_t prefix :
             {std::size_t{0}, std::size_t{text_buffer_size - 7}, std::size_t{text_buffer_size - 15}}) {
            elements x(static_cast<std::size_t>(count) + 1);
            x[0] = count;
            for (std::int32_t i = 1; i <= count; ++i) x[static_cast<std::size_t>(i)] = (i * 7) % 10;
            SCOPED_TRACE("count " + std::to_string(count) + ", prefix " + std::to_string(prefix));
            std::string p(prefix, 'p');
            ASSERT_EQ(written(x, p, true), written(x, p, false));
        }
    }
}

// Elements of 0 to 15 anywhere: the loops take a word of them at a time and
// must find every 10 to 15 among the digits, whatever the others are.
TEST_P(fast_write_long, writes_the_same_bytes_for_elements_of_0_to_15) {
    std::mt19937 rng(43);
    std::uniform_int_distribution<std::int32_t> element(0, 15);
    for (int round = 0; round < 1000; ++round) {
        elements x(41);
        x[0] = 40;
        for (std::size_t i = 1; i <= 40; ++i) x[i] = element(rng);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(written(x, "", true), written(x, "", false));
    }
}

// An element that is no single digit in every place of the words and steps
// of the writing loops, between digits, and near a buffer's end.
TEST_P(fast_write_long, writes_the_same_bytes_with_a_non_digit_in_every_place) {
    const std::int32_t odd[] = {10, 15, 16, -1, 255, 256, 0x39, 0x106, -2147483647 - 1};
    for (std::int32_t count : {8, 9, 16, 24, 31}) {
        for (std::int32_t at = 1; at <= count; ++at) {
            for (std::int32_t v : odd) {
                for (std::size_t prefix : {std::size_t{0}, std::size_t{text_buffer_size - 13}}) {
                    elements x(static_cast<std::size_t>(count) + 1);
                    x[0] = count;
                    for (std::int32_t i = 1; i <= count; ++i) x[static_cast<std::size_t>(i)] = (i * 7) % 10;
                    x[static_cast<std::size_t>(at)] = v;
                    SCOPED_TRACE("count " + std::to_string(count) + ", " + std::to_string(v) + " at " +
                                 std::to_string(at) + ", prefix " + std::to_string(prefix));
                    std::string p(prefix, 'p');
                    ASSERT_EQ(written(x, p, true), written(x, p, false));
                }
            }
        }
    }
}

TEST_P(fast_write_long, writes_the_same_bytes_across_buffer_ends) {
    std::mt19937 rng(41);
    std::uniform_int_distribution<std::size_t> prefix_length(0, text_buffer_size - 1);
    std::uniform_int_distribution<std::int32_t> any(-2147483647 - 1, 2147483647);
    for (int round = 0; round < 300; ++round) {
        elements x = random_number(rng, random_count(rng, 9000), round % 2 == 0);
        // Elements that are no single digit, here and there.
        if (round % 3 == 0 && x[0] > 0) {
            std::uniform_int_distribution<std::int32_t> at(1, x[0]);
            static const std::int32_t near[] = {-1, 10, 15, 16, 99, 1000};
            for (int k = 0; k < 5; ++k) {
                std::int32_t v = k % 2 == 0 ? any(rng) : near[std::uniform_int_distribution<std::size_t>(0, 5)(rng)];
                x[static_cast<std::size_t>(at(rng))] = v;
            }
        }
        std::string prefix(prefix_length(rng), 'p');
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(written(x, prefix, true), written(x, prefix, false));
    }
}

// Text of words, blanks and line ends, whose words the quick test of a word
// scan marks now and then without a byte that matters (an LF in a number's
// line, a CR before the end of the data, a colon, a tab, bytes above 127):
// one byte that matters in every place, or none, and each scan finds what
// the portable one finds.
TEST_P(fast_scan, finds_the_same_byte_in_words_blanks_and_line_ends) {
    static const std::string fillers[] = {"the quick fox\n", "ab cd ef\r\n", "x:y;z<=>?\t", "\xc3\xa9t\xc3\xa9 \xff\xaa"};
    static const unsigned char matters[] = {'0', '5', '9', 26, 13, 10};
    for (const std::string& filler : fillers) {
        std::vector<unsigned char> text;
        while (text.size() < 100) text.insert(text.end(), filler.begin(), filler.end());
        text.resize(100);
        for (std::int32_t at = -1; at < 100; ++at) {
            for (unsigned char m : matters) {
                std::vector<unsigned char> b = text;
                if (at >= 0) b[static_cast<std::size_t>(at)] = m;
                for (unsigned char stop : {static_cast<unsigned char>(13), static_cast<unsigned char>(10),
                                           static_cast<unsigned char>(26)}) {
                    for (std::int32_t from : {0, 1, 3}) {
                        SCOPED_TRACE("filler " + std::to_string(&filler - fillers) + ", byte " + std::to_string(m) +
                                     " at " + std::to_string(at) + ", stop " + std::to_string(stop));
                        std::int32_t with_digits =
                            by_portable([&] { return next_byte_that_matters<true>(b.data(), from, 100, stop); });
                        std::int32_t without =
                            by_portable([&] { return next_byte_that_matters<false>(b.data(), from, 100, stop); });
                        ASSERT_EQ(next_byte_that_matters<true>(b.data(), from, 100, stop), with_digits);
                        ASSERT_EQ(next_byte_that_matters<false>(b.data(), from, 100, stop), without);
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Running products: limbs against the element form.

// mul_small on the element form in single statements, src and dst one
// array: each t := element * k + carry, its last digit kept; the final
// carry appended whole when it is at most 2147483647, else split off digit
// by digit until its rest is. False when the count would pass cap.
bool element_step(elements& x, std::int32_t cap, std::int64_t k) {
    std::int64_t carry = 0;
    for (std::int32_t i = 1; i <= x[0]; ++i) {
        std::int64_t t = x[static_cast<std::size_t>(i)] * k + carry;
        x[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(t % 10);
        carry = t / 10;
    }
    while (carry > 2147483647) {
        if (x[0] == cap) return false;
        x.push_back(static_cast<std::int32_t>(carry % 10));
        ++x[0];
        carry /= 10;
    }
    if (carry > 0) {
        if (x[0] == cap) return false;
        x.push_back(static_cast<std::int32_t>(carry));
        ++x[0];
    }
    return true;
}

// The text of an element form, as written: the top element in full, then
// every element below it.
std::string element_text(const elements& x) {
    std::string s;
    for (std::int32_t i = x[0]; i >= 1; --i) s += std::to_string(x[static_cast<std::size_t>(i)]);
    return s;
}

// The value of a running product, from its limbs.
template <std::int32_t C>
std::string run_text(const long_run<C>& x) {
    std::string s = std::to_string(x.limb[x.used - 1]);
    for (std::int32_t i = x.used - 2; i >= 0; --i) {
        std::string limb = std::to_string(x.limb[i]);
        s += std::string(static_cast<std::size_t>(long_ops::run_limb_digits) - limb.size(), '0') + limb;
    }
    return s;
}

// Every base of the tools' edges and more: the element count and the text
// after every step are those of the element form, up to the step where the
// element form has no room, which is where the run fails too.
TEST_P(fast_run, follows_the_element_form_step_by_step_to_the_step_that_fails) {
    constexpr std::int32_t cap = 1000;
    std::vector<std::int64_t> bases = {0,          1,          2,          3,          7,          9,
                                       10,         11,         99,         100,        101,        999,
                                       1000,       65535,      65536,      99999999,   100000000,  999999999,
                                       1000000000, 1000000001, 2147483646, 2147483647, 2147483648LL,
                                       214748364,  214748365,  1999999999, 2000000000, 1073741824};
    std::mt19937 rng(51);
    for (int r = 0; r < 40; ++r) bases.push_back(random_factor(rng) & 0x7FFFFFFF);
    for (std::int64_t k : bases) {
        long_run<cap> run{};
        start_run(run);
        elements x = {1, 1};
        for (std::int32_t step = 1; step <= 4000; ++step) {
            SCOPED_TRACE("base " + std::to_string(k) + ", step " + std::to_string(step));
            bool fits = element_step(x, cap, k);
            ASSERT_EQ(run_mul(run, k), fits);
            if (!fits) break;
            ASSERT_EQ(run.count, x[0]);
            ASSERT_EQ(run_text(run), element_text(x));
            if (k <= 1 && step == 20) break;  // 0 and 1 stay as they are
        }
    }
}

// Steps by different factors: a carry whose first ten digits are exactly
// 2147483647 stays one element and one of 2147483648 does not, a long value
// times 0 is 0, and once a step has no room every later one fails too, as
// on the element form. The run's value is the element form's, whose zeros
// above the top digit it does not keep.
TEST_P(fast_run, follows_the_element_form_over_steps_by_different_factors) {
    constexpr std::int32_t cap = 16;
    const std::vector<std::int64_t> rows[] = {
        {2147483647, 10},
        {2147483648LL, 10},
        {2147483647, 100, 10},
        {99999999, 99999999, 0, 7},
        {2147483647, 2147483647, 2147483647, 1, 0, 2},
    };
    for (const auto& steps : rows) {
        long_run<cap> run{};
        start_run(run);
        elements x = {1, 1};
        bool failed = false;
        for (std::size_t s = 0; s < steps.size(); ++s) {
            SCOPED_TRACE(::testing::PrintToString(steps) + ", step " + std::to_string(s + 1));
            bool fits = !failed && element_step(x, cap, steps[s]);
            ASSERT_EQ(run_mul(run, steps[s]), fits);
            failed = !fits;
            if (failed) continue;
            ASSERT_EQ(run.count, x[0]);
            std::string text = element_text(x);
            ASSERT_EQ(run_text(run), text.substr(std::min(text.find_first_not_of('0'), text.size() - 1)));
        }
    }
}

// A factorial as permcount's: 450 steps fit, and 451! is where 201 fires.
TEST_P(fast_run, a_factorial_follows_the_element_form_to_the_step_that_fails) {
    constexpr std::int32_t cap = 1000;
    long_run<cap> run{};
    start_run(run);
    elements x = {1, 1};
    std::int32_t fitted = 0;
    for (std::int32_t i = 1; i <= 1000; ++i) {
        bool fits = element_step(x, cap, i);
        ASSERT_EQ(run_mul(run, i), fits) << i;
        if (!fits) break;
        ASSERT_EQ(run.count, x[0]) << i;
        ASSERT_EQ(run_text(run), element_text(x)) << i;
        fitted = i;
    }
    EXPECT_GT(fitted, 400);
    EXPECT_LT(fitted, 1000);
}

// The step on the largest limbs and factors, where t / 10^8 is near its
// bound, on the factors around those where a 32-bit step no longer fits 32
// bits (10^8 * 43 > 2^32) or 40 bits (10^8 * 10996 > 2^40), and on random
// ones: the same limbs and carry as the portable form.
TEST_P(fast_run, the_step_gives_the_limbs_and_carry_of_the_portable_form) {
    const std::int64_t edges[] = {1,    2,     3,     9,     10,    41,         42,         43,
                                  44,   450,   451,   10994, 10995, 10996,      10997,      65536,
                                  4294, 42949, 99999, 0,     21474, 2147483647, 2147483648LL};
    std::mt19937 rng(53);
    std::uniform_int_distribution<std::uint32_t> limb(0, long_ops::run_limb_base - 1);
    std::uniform_int_distribution<int> edge(0, 3);
    for (int round = 0; round < 2000; ++round) {
        std::int32_t used = 1 + round % 37;
        std::vector<std::uint32_t> x(static_cast<std::size_t>(used));
        for (std::uint32_t& v : x) {
            int e = edge(rng);
            v = e == 0 ? long_ops::run_limb_base - 1 : e == 1 ? 0 : limb(rng);
        }
        std::int64_t k = round % 3 == 0   ? edges[static_cast<std::size_t>(round / 3) % std::size(edges)]
                         : round % 3 == 1 ? 2147483648LL - round % 2
                                          : random_factor(rng) & 0x7FFFFFFF;
        std::vector<std::uint32_t> fast = x;
        std::uint32_t fast_carry = long_ops::limbs_times(fast.data(), used, static_cast<std::uint32_t>(k));
        auto portable = by_portable([&] {
            std::vector<std::uint32_t> y = x;
            std::uint32_t carry = long_ops::limbs_times(y.data(), used, static_cast<std::uint32_t>(k));
            y.push_back(carry);
            return y;
        });
        fast.push_back(fast_carry);
        ASSERT_EQ(fast, portable) << "round " << round << ", k " << k;
    }
}

// The bytes written for a running product after a prefix: into the buffer,
// or (char_device) a write statement each element, as on a terminal. The
// writing may read the limbs in use alone: with limbs_alone they are in a
// block of their own, so that a read of a limb beside them is one past the
// block, which the sanitize build and memcheck see; else the run's own
// limbs are read, those above the ones in use as the steps left them.
template <std::int32_t C>
std::string written_run(const long_run<C>& x, const std::string& prefix, bool negative, bool char_device,
                        bool limbs_alone = true) {
    unit::scratch dir;
    text_file f;
    clear_failure();
    open_write(f, dir.path("out").c_str());
    write_str(f, prefix.c_str());
    end_write(f);
    f.char_device = char_device;
    if (limbs_alone) {
        std::vector<std::uint32_t> limbs(x.limb, x.limb + x.used);
        long_ops::write_signed_run(f, x.count, x.used, limbs.data(), negative);
    } else {
        write_signed_long(f, x, negative);
    }
    write_str(f, "|");
    close_file(f);
    EXPECT_EQ(pending_failure(), 0);
    return dir.read("out");
}

// Runs whose top element is one digit or many, written after prefixes that
// put every place of a limb at a buffer's end: the element form's bytes,
// sign included, into the buffer and a statement at a time, from the limbs
// in use alone.
TEST_P(fast_run, writes_the_bytes_of_the_element_form_across_buffer_ends) {
    constexpr std::int32_t cap = 1000;
    std::mt19937 rng(57);
    std::uniform_int_distribution<std::size_t> prefix_length(0, text_buffer_size - 1);
    for (std::int64_t k : {std::int64_t{0}, std::int64_t{1}, std::int64_t{2}, std::int64_t{7}, std::int64_t{999999999},
                           std::int64_t{2147483647}, std::int64_t{2147483648LL}}) {
        long_run<cap> run{};
        start_run(run);
        elements x = {1, 1};
        for (std::int32_t step = 0; step <= 60; ++step) {
            if (step > 0 && (!run_mul(run, k) || !element_step(x, cap, k))) break;
            if (step > 3 && step % 8 != 0) continue;
            std::vector<std::size_t> prefixes = {0, prefix_length(rng)};
            for (std::size_t end = 1; end <= 10; ++end) prefixes.push_back(text_buffer_size - end);
            for (std::size_t prefix : prefixes) {
                for (bool negative : {false, true}) {
                    SCOPED_TRACE("base " + std::to_string(k) + ", step " + std::to_string(step) + ", prefix " +
                                 std::to_string(prefix));
                    std::string p(prefix, 'p');
                    std::string expected = p + (negative && element_text(x).find_first_not_of('0') != std::string::npos
                                                    ? "-" : "") + element_text(x) + "|";
                    ASSERT_EQ(written_run(run, p, negative, false), expected);
                    if (prefix == 0 || prefix + 1 == text_buffer_size) {
                        ASSERT_EQ(written_run(run, p, negative, true), expected);
                    }
                }
            }
        }
    }
}

// Steps by different factors, each value written after its step: a top
// element of two digits on a limb that is a power of ten (100 is 0, 10), a
// long value times 0 that keeps its count, whose zeros are the element
// form's (the limbs above the one in use hold what the steps before left
// there), and the steps after it, which start again from one limb.
TEST_P(fast_run, writes_the_bytes_of_the_element_form_after_steps_by_different_factors) {
    constexpr std::int32_t cap = 64;
    const std::vector<std::int64_t> rows[] = {
        {100, 100, 10},
        {99999999, 99999999, 0, 7, 99999999},
        {2147483647, 2147483647, 0, 3, 2147483647},
        {2147483647, 2147483647, 2147483647, 0, 1, 99999999},
        {999999999, 999999999, 999999999, 999999999, 0, 0, 10},
    };
    for (const auto& steps : rows) {
        long_run<cap> run{};
        start_run(run);
        elements x = {1, 1};
        for (std::size_t s = 0; s < steps.size(); ++s) {
            ASSERT_TRUE(run_mul(run, steps[s]));
            ASSERT_TRUE(element_step(x, cap, steps[s]));
            for (std::size_t prefix : {std::size_t{0}, std::size_t{text_buffer_size - 5}}) {
                for (bool char_device : {false, true}) {
                    for (bool limbs_alone : {false, true}) {
                        SCOPED_TRACE(::testing::PrintToString(steps) + ", step " + std::to_string(s + 1) +
                                     ", prefix " + std::to_string(prefix) + (char_device ? ", a statement each" : "") +
                                     (limbs_alone ? ", the limbs in use alone" : ""));
                        std::string p(prefix, 'p');
                        ASSERT_EQ(written_run(run, p, false, char_device, limbs_alone), p + element_text(x) + "|");
                    }
                }
            }
        }
    }
}

}  // namespace
