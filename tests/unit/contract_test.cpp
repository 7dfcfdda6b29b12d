// SPDX-License-Identifier: MIT
// The long-number operations at the edges of their contracts that the tools
// never reach: an empty factor or source, a destination with exactly the
// room needed, an element that is no digit in a limb that is not whole.
#include <gtest/gtest.h>

#include <vector>

#include "fixtures.h"
#include "long_num.h"
#include "long_text.h"

namespace {

template <std::int32_t C>
long_num<C> number_of(std::vector<std::int32_t> low_first) {
    long_num<C> x{};
    x.d[0] = static_cast<std::int32_t>(low_first.size());
    for (std::size_t i = 0; i < low_first.size(); ++i) x.d[i + 1] = low_first[i];
    return x;
}

TEST(mul_long, an_empty_second_factor_gives_the_empty_number_whatever_dst_held) {
    long_num<10> dst = number_of<10>({4, 5, 6});
    EXPECT_TRUE(mul_long(dst, number_of<10>({3, 2, 1}), number_of<10>({})));
    EXPECT_EQ(dst.d[0], 0);
}

TEST(mul_long, refuses_an_element_that_is_no_digit_in_a_limb_that_is_not_whole) {
    for (std::int32_t bad : {10, 11, -1}) {
        SCOPED_TRACE(bad);
        long_num<40> dst{};
        // Three elements: less than one limb of eight.
        EXPECT_FALSE(mul_long(dst, number_of<10>({1, bad, 1}), number_of<10>({2})));
        EXPECT_FALSE(mul_long(dst, number_of<10>({2}), number_of<10>({1, bad, 1})));
        // Nine elements: a whole limb and one more, the bad one in the part.
        EXPECT_FALSE(mul_long(dst, number_of<20>({1, 1, 1, 1, 1, 1, 1, 1, bad}), number_of<10>({2})));
    }
}

// The room for the digits read is what the number has left, not its whole
// capacity: a number of cap 4 holding 2 digits takes 2 more.
TEST(read_digits_death, onto_a_number_that_holds_digits_the_room_is_what_is_left) {
    EXPECT_EXIT(
        {
            unit::reader in("345");
            long_num<4> x = number_of<4>({2, 1});
            read_digits(x, in.f, digit_stop::at_eof);
        },
        ::testing::ExitedWithCode(201), "");
}

TEST(copy_long, an_empty_source_leaves_an_empty_number) {
    long_num<10> dst = number_of<10>({7, 8});
    copy_long(dst, number_of<10>({}));
    EXPECT_EQ(dst.d[0], 0);
}

// A negative k makes mul_small give elements from -9 to 0; such a number is
// copied like any other.
TEST(copy_long, copies_elements_below_zero_as_well) {
    long_num<10> dst = number_of<10>({7, 8, 9});
    copy_long(dst, number_of<10>({-3, 0, -9}));
    EXPECT_EQ(std::vector<std::int32_t>(dst.d, dst.d + 4), (std::vector<std::int32_t>{3, -3, 0, -9}));
}

TEST(add_long, takes_a_destination_with_exactly_the_room_for_the_sum) {
    long_num<3> dst{};
    EXPECT_TRUE(add_long(dst, number_of<3>({1, 2, 3}), number_of<3>({4, 5, 6})));
    EXPECT_EQ(std::vector<std::int32_t>(dst.d, dst.d + 4), (std::vector<std::int32_t>{3, 5, 7, 9}));
}

}  // namespace
