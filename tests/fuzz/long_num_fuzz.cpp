// Fuzz target: the arithmetic of the long-number core against exact wide
// integers built from the same elements.
//
// The input chooses an operation, the element counts and capacities, the
// elements (single digits with a top element of any size, or any 32-bit
// values) and a multiplier anywhere in the 32-bit range. Every array is
// allocated at exactly its capacity, so a step past the storage is caught by
// the address sanitizer.
#include <fuzzer/FuzzedDataProvider.h>
#include <gmpxx.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "long_num.h"

namespace {

constexpr std::int32_t max_cap = 1100;
constexpr std::int32_t element_max = 2147483647;

using elements = std::vector<std::int32_t>;  // [0] the count, then the room

[[noreturn]] void violated(const char* what) {
    std::fprintf(stderr, "long_num: %s\n", what);
    std::abort();
}

void expect(bool holds, const char* what) {
    if (!holds) violated(what);
}

// The value of elements 1..count, each standing one decimal place above
// the one before it.
mpz_class value_of(const elements& x) {
    mpz_class v = 0;
    for (std::int32_t i = x[0]; i >= 1; --i) v = v * 10 + x[static_cast<std::size_t>(i)];
    return v;
}

mpz_class ten_to(std::int32_t n) {
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(n));
    return p;
}

bool all_within(const elements& x, std::int32_t from, std::int32_t to, std::int32_t lo, std::int32_t hi) {
    for (std::int32_t i = from; i <= to; ++i)
        if (x[static_cast<std::size_t>(i)] < lo || x[static_cast<std::size_t>(i)] > hi) return false;
    return true;
}

// A number with room for cap elements and count of them in use: single
// digits with a top element of any non-negative size, or any 32-bit values.
elements make_number(FuzzedDataProvider& in, std::int32_t cap, std::int32_t count, bool any_values) {
    elements x(static_cast<std::size_t>(cap) + 1, 0);
    x[0] = count;
    for (std::int32_t i = 1; i <= count; ++i) {
        std::size_t at = static_cast<std::size_t>(i);
        if (any_values)
            x[at] = in.ConsumeIntegral<std::int32_t>();
        else if (i == count)
            x[at] = in.ConsumeIntegralInRange<std::int32_t>(0, element_max);
        else
            x[at] = in.ConsumeIntegralInRange<std::int32_t>(0, 9);
    }
    return x;
}

// How many elements the product needs: the count of src, and the final
// carry kept whole when it fits one element, else split off digit by digit
// until its rest does.
std::int32_t product_count(std::int32_t n, mpz_class carry) {
    if (carry <= 0) return n;
    std::int32_t count = n + 1;
    for (; carry > element_max; carry /= 10) ++count;
    return count;
}

void check_mul_small(FuzzedDataProvider& in) {
    const bool any_values = in.ConsumeBool();
    const std::int32_t src_cap = in.ConsumeIntegralInRange<std::int32_t>(1, max_cap);
    const std::int32_t dst_cap = in.ConsumeIntegralInRange<std::int32_t>(1, max_cap);
    const std::int32_t count = in.ConsumeIntegralInRange<std::int32_t>(0, src_cap);
    // The tools pass the absolute value of a 32-bit integer; the core is
    // defined for every 32-bit k and for 2^31.
    const std::int64_t k = in.ConsumeIntegralInRange<std::int64_t>(-2147483648LL, 2147483648LL);
    const elements src = make_number(in, src_cap, count, any_values);
    elements dst(static_cast<std::size_t>(dst_cap) + 1, 0);
    for (std::int32_t i = 0; i <= dst_cap; ++i) dst[static_cast<std::size_t>(i)] = in.ConsumeIntegral<std::int32_t>();
    const elements src_before = src;

    const bool fits = long_ops::mul_small(dst.data(), dst_cap, src.data(), k);
    expect(src == src_before, "mul_small: src changed");

    const mpz_class exact = value_of(src) * mpz_class(static_cast<long>(k));
    const bool non_negative = k >= 0 && all_within(src, 1, count, 0, element_max);
    if (non_negative) {
        // Each step leaves a digit and carries the rest: the digits below the
        // count of src are the product modulo 10^count.
        const mpz_class carry = exact / ten_to(count);
        expect(fits == (product_count(count, carry) <= dst_cap), "mul_small: room misjudged");
        if (!fits) return;
        expect(value_of(dst) == exact, "mul_small: wrong product");
    } else {
        if (!fits) {
            expect(count > dst_cap || k != 0, "mul_small: no room for a product by 0");
            return;
        }
    }
    const std::int32_t m = dst[0];
    expect(m >= count && m <= dst_cap, "mul_small: count out of range");
    expect(all_within(dst, 1, count, non_negative ? 0 : -9, 9), "mul_small: an element is no digit");
    if (m > count) {
        expect(all_within(dst, count + 1, m - 1, 0, 9), "mul_small: a split carry digit is no digit");
        expect(dst[static_cast<std::size_t>(m)] > 0, "mul_small: the top element is not positive");
        expect(m == count + 1 || dst[static_cast<std::size_t>(m)] >= element_max / 10,
               "mul_small: the carry was split further than needed");
    }
    // Whatever the signs, the elements in place hold the product but for a
    // final carry, which is appended when positive and dropped otherwise.
    const mpz_class dropped = (exact - value_of(dst)) / ten_to(count);
    expect(exact - value_of(dst) == dropped * ten_to(count), "mul_small: the low digits are wrong");
    expect(m > count ? dropped == 0 : dropped <= 0, "mul_small: a positive carry was dropped");
}

void check_add(FuzzedDataProvider& in) {
    const std::int32_t a_cap = in.ConsumeIntegralInRange<std::int32_t>(1, max_cap);
    const std::int32_t b_cap = in.ConsumeIntegralInRange<std::int32_t>(1, max_cap);
    const std::int32_t a_count = in.ConsumeIntegralInRange<std::int32_t>(0, a_cap);
    const std::int32_t b_count = in.ConsumeIntegralInRange<std::int32_t>(0, b_cap);
    // The sum goes to a number of its own, or into one of the addends.
    const int into = in.ConsumeIntegralInRange<int>(0, 2);
    const std::int32_t dst_cap = in.ConsumeIntegralInRange<std::int32_t>(1, max_cap);
    elements a(static_cast<std::size_t>(a_cap) + 1, 0);
    elements b(static_cast<std::size_t>(b_cap) + 1, 0);
    a[0] = a_count;
    b[0] = b_count;
    for (std::int32_t i = 1; i <= a_count; ++i) a[static_cast<std::size_t>(i)] = in.ConsumeIntegralInRange<std::int32_t>(0, 9);
    for (std::int32_t i = 1; i <= b_count; ++i) b[static_cast<std::size_t>(i)] = in.ConsumeIntegralInRange<std::int32_t>(0, 9);
    elements own(static_cast<std::size_t>(dst_cap) + 1, 0);
    elements& dst = into == 0 ? own : into == 1 ? a : b;
    const std::int32_t room = into == 0 ? dst_cap : into == 1 ? a_cap : b_cap;

    const mpz_class exact = value_of(a) + value_of(b);
    const std::int32_t longer = a_count > b_count ? a_count : b_count;
    const std::int32_t needed = exact >= ten_to(longer) ? longer + 1 : longer;
    const bool fits = long_ops::add(dst.data(), room, a.data(), a_cap, b.data(), b_cap);
    expect(fits == (needed <= room), "add: room misjudged");
    if (!fits) return;
    expect(dst[0] == needed, "add: wrong count");
    expect(all_within(dst, 1, needed, 0, 9), "add: an element is no digit");
    expect(value_of(dst) == exact, "add: wrong sum");
}

// push_digit up to the capacity and one more, then copy.
void check_push_and_copy(FuzzedDataProvider& in) {
    const std::int32_t cap = in.ConsumeIntegralInRange<std::int32_t>(1, max_cap);
    const std::int32_t pushes = in.ConsumeIntegralInRange<std::int32_t>(0, cap + 1);
    elements x(static_cast<std::size_t>(cap) + 1, 0);
    mpz_class exact = 0;
    for (std::int32_t i = 0; i < pushes; ++i) {
        const std::int32_t digit = in.ConsumeIntegralInRange<std::int32_t>(0, 9);
        const elements before = x;
        const bool pushed = long_ops::push_digit(x.data(), cap, digit);
        expect(pushed == (i < cap), "push_digit: room misjudged");
        if (!pushed) {
            expect(x == before, "push_digit: a refused digit changed the number");
            continue;
        }
        exact = exact * 10 + digit;
        expect(x[0] == i + 1 && x[1] == digit, "push_digit: not the new lowest digit");
    }
    expect(value_of(x) == exact, "push_digit: wrong value");
    expect(long_ops::is_zero(x.data()) == (exact == 0), "is_zero");

    elements copy(static_cast<std::size_t>(x[0]) + 1, -1);
    long_ops::copy(copy.data(), x.data());
    expect(std::equal(copy.begin(), copy.end(), x.begin()), "copy: not the same elements");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: check_mul_small(in); break;
        case 1: check_add(in); break;
        case 2: check_push_and_copy(in); break;
    }
    return 0;
}
