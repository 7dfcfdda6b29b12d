// SPDX-License-Identifier: MIT
#include "long_num.h"

#include <cstring>

#include "cpu.h"

namespace long_ops {

namespace {
constexpr std::int64_t element_max = 2147483647;
}

void clear(std::int32_t* x, std::int32_t cap) {
    std::memset(x, 0, sizeof(std::int32_t) * static_cast<std::size_t>(cap + 1));
}

void empty(std::int32_t* x) { x[0] = 0; }

bool push_digit(std::int32_t* x, std::int32_t cap, std::int32_t digit) {
    std::int32_t n = x[0];
    if (n >= cap) return false;
    for (std::int32_t i = n; i >= 1; --i) x[i + 1] = x[i];
    x[1] = digit;
    x[0] = n + 1;
    return true;
}

// A fast form may take the first steps; the loop below is the definition
// and does the rest.
bool mul_small(std::int32_t* dst, std::int32_t dst_cap, const std::int32_t* src, std::int64_t k) {
    std::int32_t n = src[0];
    if (n > dst_cap) return false;
    std::int64_t carry = 0;
    std::int32_t i = 1;
    if (auto steps = cpu::chosen().mul_small_steps) i = steps(dst, src, n, k, &carry);
    for (; i <= n; ++i) {
        std::int64_t t = src[i] * k + carry;
        dst[i] = static_cast<std::int32_t>(t % 10);
        carry = t / 10;
    }
    dst[0] = n;
    // A carry too large for one element gives up its low digits until the
    // rest fits; the text written stays the same decimal value.
    while (carry > element_max) {
        if (dst[0] == dst_cap) return false;
        dst[++dst[0]] = static_cast<std::int32_t>(carry % 10);
        carry /= 10;
    }
    if (carry > 0) {
        if (dst[0] == dst_cap) return false;
        dst[++dst[0]] = static_cast<std::int32_t>(carry);
    }
    return true;
}

namespace {

// The schoolbook product by columns: out[c] := the digit of place c of
// a * b for c < na + nb - 1, each column the sum of the products a[i] b[j]
// with i + j = c plus the carry from the column below; returns the carry out
// of the last one, the digit of place na + nb - 1. A column sums at most
// mul_long_max products below 100, and the carry stays below 100 * 2048.
std::int32_t schoolbook_columns(std::int32_t* out, const std::int32_t* a, std::int32_t na, const std::int32_t* b,
                                std::int32_t nb) {
    std::int64_t carry = 0;
    for (std::int32_t c = 0; c + 1 < na + nb; ++c) {
        std::int64_t sum = carry;
        std::int32_t first = c - nb + 1 > 0 ? c - nb + 1 : 0;
        std::int32_t last = c < na - 1 ? c : na - 1;
        for (std::int32_t i = first; i <= last; ++i) sum += std::int64_t{a[i]} * b[c - i];
        out[c] = static_cast<std::int32_t>(sum % 10);
        carry = sum / 10;
    }
    return static_cast<std::int32_t>(carry);
}

// True when every element in use is a digit 0 to 9.
bool all_digits(const std::int32_t* x) {
    for (std::int32_t i = 1; i <= x[0]; ++i)
        if (x[i] < 0 || x[i] > 9) return false;
    return true;
}

}  // namespace

// The product has the count of the sum of shifted rows: the places below
// the top one always, and the top one when its digit is not 0.
bool mul_long(std::int32_t* dst, std::int32_t dst_cap, const std::int32_t* a, const std::int32_t* b) {
    std::int32_t na = a[0];
    std::int32_t nb = b[0];
    if (nb == 0) {
        dst[0] = 0;
        return true;
    }
    if (na > mul_long_max || nb > mul_long_max || na + nb - 1 > dst_cap) return false;
    std::int32_t top = 0;
    if (auto digits = cpu::chosen().mul_long_digits) {
        top = digits(dst + 1, a + 1, na, b + 1, nb);
        if (top < 0) return false;
    } else {
        if (!all_digits(a) || !all_digits(b)) return false;
        top = schoolbook_columns(dst + 1, a + 1, na, b + 1, nb);
    }
    std::int32_t n = na + nb - 1;
    if (top != 0) {
        if (n == dst_cap) return false;
        dst[++n] = top;
    }
    dst[0] = n;
    return true;
}

void copy(std::int32_t* dst, const std::int32_t* src) {
    if (src[0] >= 0)
        std::memmove(dst, src, sizeof(std::int32_t) * static_cast<std::size_t>(src[0] + 1));
}

bool add(std::int32_t* dst, std::int32_t dst_cap, const std::int32_t* a, std::int32_t a_cap,
         const std::int32_t* b, std::int32_t b_cap) {
    std::int32_t n = a[0] > b[0] ? a[0] : b[0];
    if (n > dst_cap) return false;
    std::int32_t carry = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        std::int32_t t = (i <= a_cap ? a[i] : 0) + (i <= b_cap ? b[i] : 0) + carry;
        dst[i] = t % 10;
        carry = t / 10;
    }
    dst[0] = n;
    if (carry > 0) {
        if (n == dst_cap) return false;
        dst[0] = n + 1;
        dst[n + 1] = carry;
    }
    return true;
}

bool is_zero(const std::int32_t* x) {
    for (std::int32_t i = 1; i <= x[0]; ++i)
        if (x[i] != 0) return false;
    return true;
}

void run_start(run_parts x) {
    *x.count = 1;
    *x.used = 1;
    // The limbs are the caller's, through the pointer.
    // cppcheck-suppress unreadVariable
    x.limb[0] = 1;
}

// A fast form may do the whole loop; this is the definition.
std::uint32_t limbs_times(std::uint32_t* limb, std::int32_t used, std::uint32_t k) {
    if (auto times = cpu::chosen().limbs_times) return times(limb, used, k);
    // t stays below 10^8 * 2^31 + 2^31 + 2, and so the carry below 2^31 + 2.
    std::uint64_t carry = 0;
    for (std::int32_t i = 0; i < used; ++i) {
        std::uint64_t t = std::uint64_t{limb[i]} * k + carry;
        carry = t / run_limb_base;
        limb[i] = static_cast<std::uint32_t>(t - carry * run_limb_base);
    }
    return static_cast<std::uint32_t>(carry);
}

namespace {

// The decimal digits of v (1 for 0).
std::int32_t digit_count(std::uint32_t v) {
    std::int32_t n = 1;
    for (std::uint32_t p = 10; n < 10 && v >= p; p *= 10) ++n;
    return n;
}

}  // namespace

// The element form after the step holds the count digits below its old
// count, then the carry C, the value's digits above them: nothing when C is
// 0, one element when C is at most element_max, else as many single digits
// split off as it takes for the rest to be at most element_max. Whether a
// rest of ten digits fits is told by the value's first ten digits.
bool run_mul(run_parts x, std::int32_t cap, std::int64_t k) {
    std::int32_t n = *x.count;
    if (n > cap) return false;
    std::int32_t used = *x.used;
    std::uint32_t* limb = x.limb;
    if (k == 0) {
        used = 1;
        limb[0] = 0;
    } else {
        std::uint32_t carry = limbs_times(limb, used, static_cast<std::uint32_t>(k));
        for (; carry > 0; carry /= run_limb_base) limb[used++] = carry % run_limb_base;
    }
    *x.used = used;
    std::int32_t top_digits = digit_count(limb[used - 1]);
    std::int32_t digits = limb[used - 1] == 0 ? 0 : (used - 1) * run_limb_digits + top_digits;
    std::int32_t carry_digits = digits - n;
    if (carry_digits > 0 && carry_digits <= 9) {
        n += 1;
    } else if (carry_digits >= 10) {
        // The value's first ten digits and those below them, have digits in
        // all (at most 17), from the top limbs: the ten fit when the whole
        // is below 2147483648 * 10^(have - 10).
        std::uint64_t lead = limb[used - 1];
        std::int32_t have = top_digits;
        for (std::int32_t j = used - 2; have < 10; --j, have += run_limb_digits) lead = lead * run_limb_base + limb[j];
        std::uint64_t bound = std::uint64_t{element_max} + 1;
        for (; have > 10; --have) bound *= 10;
        n += lead < bound ? carry_digits - 9 : carry_digits - 8;
    }
    *x.count = n;
    return n <= cap;
}

}  // namespace long_ops
