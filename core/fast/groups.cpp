// SPDX-License-Identifier: MIT
// mul_small without a division a digit: sixteen single steps through the
// tables of a step's digit and carry for small factors, then four elements
// a step, their four digits taken as one value of 0 to 9999 and multiplied
// at once.
//
// Speeds: mul_small, bigscale's multiplication (bigpow and permcount keep
// their running products in limbs, long_run). Runs on every build but the
// portable one. Earns (bench/run, callgrind; the counts without it are
// those with the portable forms alone):
//   bigscale_nines  i686 0.179 M against 0.248 M
// (a 32-bit machine divides a 64-bit value by 10 in a library call).
// Bounds: below at each constant.
#include "groups.h"

#include "digit_pairs.h"

namespace fast::groups {

namespace {

// dst[i..i+3] := src[i..i+3] * k + carry as four digits, carry := the rest,
// for each group of four elements from i up to last while the group's
// elements are 0 to 15; returns the first i not done. In word arithmetic,
// which must hold 16667 * k: a group is at most 15 * 1111 = 16665, and the
// carry stays below 1.6667 * k, so t stays below 16667 * k.
template <typename word>
std::int32_t mul_groups(std::int32_t* dst, const std::int32_t* src, std::int32_t i, std::int32_t last, word k,
                        word* carry) {
    word c = *carry;
    const std::int32_t* p = src + i;
    const std::int32_t* end = src + last - 3;
    std::int32_t* q = dst + i;
    for (; p <= end; p += 4, q += 4) {
        std::uint32_t d0 = static_cast<std::uint32_t>(p[0]);
        std::uint32_t d1 = static_cast<std::uint32_t>(p[1]);
        std::uint32_t d2 = static_cast<std::uint32_t>(p[2]);
        std::uint32_t d3 = static_cast<std::uint32_t>(p[3]);
        if ((d0 | d1 | d2 | d3) > 15) break;
        word t = (((d3 * 10 + d2) * 10 + d1) * 10 + d0) * k + c;
        c = t / 10000;
        put_four_digits(q, static_cast<std::uint32_t>(t - c * 10000));
    }
    *carry = c;
    return static_cast<std::int32_t>(p - src);
}

// The largest k for the tables: 15 * k plus a carry below 25 stays below
// 256, the size of the tables.
constexpr std::uint32_t table_k_max = 15;

// The last digit and the carry of each step value t below 256.
struct step_table {
    unsigned char digit[256];
    unsigned char carry[256];
};
constexpr step_table make_steps() {
    step_table t{};
    for (std::int32_t v = 0; v < 256; ++v) {
        t.digit[v] = static_cast<unsigned char>(v % 10);
        t.carry[v] = static_cast<unsigned char>(v / 10);
    }
    return t;
}
constexpr step_table steps = make_steps();

// The single steps, t := element * k + carry, dst := its last digit,
// carry := the rest, for each group of sixteen elements from i up to last
// while the group's elements are 0 to 15, for k up to table_k_max; returns
// the first i not done. t stays below 256 (a carry below 25 gives one below
// 25 again), so its digit and carry come from the tables.
std::int32_t table_steps(std::int32_t* dst, const std::int32_t* src, std::int32_t i, std::int32_t last,
                         std::uint32_t k, std::uint32_t* carry) {
    std::uint32_t c = *carry;
    const std::int32_t* p = src + i;
    const std::int32_t* end = src + last - 15;
    std::int32_t* q = dst + i;
    for (; p <= end; p += 16, q += 16) {
        std::int32_t any = 0;
        for (std::int32_t j = 0; j < 16; ++j) any |= p[j];
        if (static_cast<std::uint32_t>(any) > 15) break;
        for (std::int32_t j = 0; j < 16; ++j) {
            std::uint32_t t = static_cast<std::uint32_t>(p[j]) * k + c;
            q[j] = steps.digit[t];
            c = steps.carry[t];
        }
    }
    *carry = c;
    return static_cast<std::int32_t>(p - src);
}

// 2^17 is the largest power of two for which 16667 * k fits 32 bits.
constexpr std::int64_t word32_k_end = std::int64_t{1} << 17;
// The largest k in 64-bit groups: 16667 * 2^31 is far below 2^64; the tools
// pass at most 2^31 (a multiplier's absolute value).
constexpr std::int64_t word64_k_max = std::int64_t{1} << 31;

}  // namespace

// Nothing is done for a negative k, whose steps give elements below zero.
std::int32_t mul_small_steps(std::int32_t* dst, const std::int32_t* src, std::int32_t n, std::int64_t k,
                             std::int64_t* carry) {
    std::int32_t i = 1;
    if (k >= 0 && k < word32_k_end) {
        std::uint32_t c = 0;
        std::uint32_t k32 = static_cast<std::uint32_t>(k);
        if (k32 <= table_k_max) i = table_steps(dst, src, 1, n, k32, &c);
        i = mul_groups<std::uint32_t>(dst, src, i, n, k32, &c);
        *carry = c;
    } else if (k >= 0 && k <= word64_k_max) {
        std::uint64_t c = 0;
        i = mul_groups<std::uint64_t>(dst, src, 1, n, static_cast<std::uint64_t>(k), &c);
        *carry = static_cast<std::int64_t>(c);
    }
    return i;
}

}  // namespace fast::groups
