// SPDX-License-Identifier: MIT
// Fuzz target: the arithmetic of the long-number core against exact wide
// integers built from the same elements, and the writing of a number.
//
// The input chooses an operation, the element counts and capacities, the
// elements (single digits with a top element of any size, or any 32-bit
// values) and a multiplier anywhere in the 32-bit range. Every array is
// allocated at exactly its capacity, so a step past the storage is caught by
// the address sanitizer.
#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cpu.h"
#include "exact.h"
#include "failure.h"
#include "long_num.h"
#include "long_text.h"
#include "scratch.h"
#include "text_file.h"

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

mpz_class ten_to(std::int32_t n) { return support::power(10, static_cast<unsigned long>(n)); }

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

// Two factors of digits, now and then with one element that is no digit,
// into a product of any capacity.
void check_mul_long(FuzzedDataProvider& in) {
    const std::int32_t a_count = in.ConsumeIntegralInRange<std::int32_t>(0, long_ops::mul_long_max + 1);
    const std::int32_t b_count = in.ConsumeIntegralInRange<std::int32_t>(0, long_ops::mul_long_max + 1);
    const std::int32_t dst_cap = in.ConsumeIntegralInRange<std::int32_t>(1, 2 * long_ops::mul_long_max + 1);
    elements a = make_number(in, a_count, a_count, false);
    elements b = make_number(in, b_count, b_count, false);
    // make_number gives the top element any size; here it is a digit, or
    // left as it is to stand for an element that is no digit.
    const bool keep_bad_top = in.ConsumeIntegralInRange<int>(0, 7) == 0;
    if (!keep_bad_top) {
        if (a_count > 0) a[static_cast<std::size_t>(a_count)] %= 10;
        if (b_count > 0) b[static_cast<std::size_t>(b_count)] %= 10;
    }
    elements dst(static_cast<std::size_t>(dst_cap) + 1, 0);
    for (std::int32_t i = 0; i <= dst_cap; ++i) dst[static_cast<std::size_t>(i)] = in.ConsumeIntegral<std::int32_t>();
    const elements dst_before = dst;
    const elements a_before = a;
    const elements b_before = b;

    const bool fits = long_ops::mul_long(dst.data(), dst_cap, a.data(), b.data());
    expect(a == a_before && b == b_before, "mul_long: a factor changed");
    if (b_count == 0) {
        expect(fits && dst[0] == 0, "mul_long: a product by an empty number is not empty");
        return;
    }
    const bool digits = all_within(a, 1, a_count, 0, 9) && all_within(b, 1, b_count, 0, 9);
    const bool in_range = a_count <= long_ops::mul_long_max && b_count <= long_ops::mul_long_max;
    const mpz_class exact = value_of(a) * value_of(b);
    std::int32_t count = a_count + b_count - 1;
    if (exact >= ten_to(count)) ++count;
    expect(fits == (digits && in_range && count <= dst_cap), "mul_long: room or digits misjudged");
    if (!fits) return;
    expect(dst[0] == count, "mul_long: not the count of the sum of rows");
    expect(all_within(dst, 1, count, 0, 9), "mul_long: an element is no digit");
    expect(value_of(dst) == exact, "mul_long: wrong product");
    expect(std::equal(dst.begin() + count + 1, dst.end(), dst_before.begin() + count + 1),
           "mul_long: an element above the count changed");
}

// A number of any elements written to a file: each element's decimal text,
// from the top down, nothing between them; through buffers of every fill.
void check_write(FuzzedDataProvider& in) {
    const bool any_values = in.ConsumeBool();
    const std::int32_t count = in.ConsumeIntegralInRange<std::int32_t>(0, 5000);
    const std::string lead = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, text_buffer_size));
    elements x = make_number(in, count, count, any_values);
    for (std::int32_t i = 1; i < count && any_values; ++i)
        if (in.ConsumeBool()) x[static_cast<std::size_t>(i)] %= 10;  // runs of digits among the rest

    std::string want = lead;
    for (std::int32_t i = count; i >= 1; --i) {
        const std::int32_t v = x[static_cast<std::size_t>(i)];
        unsigned char text[11];
        const std::int32_t len = int_text(v, text);
        expect(std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(len)) == std::to_string(v),
               "int_text: not the decimal text");
        want += std::to_string(v);
    }

    const std::string path = support::new_scratch_file("long_num_fuzz");
    if (path.empty()) violated("cannot create the scratch file");
    text_file f;
    open_write(f, path.c_str());
    write_str(f, lead.c_str());
    end_write(f);
    long_ops::write(f, x.data());
    close_file(f);
    expect(pending_failure() == 0, "write: a failure was recorded");
    std::string got;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char block[4096];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) got.append(block, n);
        std::fclose(file);
    }
    unlink(path.c_str());
    // write_str stops at a NUL, as a string does.
    want.erase(std::string(lead.c_str()).size(), lead.size() - std::string(lead.c_str()).size());
    expect(got == want, "write: not the text of the elements");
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

// A running product, step by step, against the element form under
// mul_small and the exact product: the same count after every step, the
// same step where the element form has no room, the exact value.
template <std::int32_t Cap>
void check_run(FuzzedDataProvider& in) {
    static long_run<Cap> run;
    start_run(run);
    elements x(static_cast<std::size_t>(Cap) + 1, 0);
    elements next(static_cast<std::size_t>(Cap) + 1, 0);
    x[0] = 1;
    x[1] = 1;
    mpz_class exact = 1;
    const int steps = in.ConsumeIntegralInRange<int>(0, 300);
    for (int step = 0; step < steps; ++step) {
        // Small factors, those up to a few ten thousands (a factorial's), any.
        const int range = in.ConsumeIntegralInRange<int>(0, 2);
        const std::int64_t k = range == 0   ? in.ConsumeIntegralInRange<std::int64_t>(0, 20)
                               : range == 1 ? in.ConsumeIntegralInRange<std::int64_t>(0, 20000)
                                            : in.ConsumeIntegralInRange<std::int64_t>(0, 2147483648LL);
        const bool fits = long_ops::mul_small(next.data(), Cap, x.data(), k);
        expect(run_mul(run, k) == fits, "run_mul: room misjudged");
        if (!fits) return;
        x = next;
        exact *= mpz_class(static_cast<long>(k));
        expect(run.count == x[0], "run_mul: count differs from the element form's");
        mpz_class v = 0;
        for (std::int32_t i = run.used - 1; i >= 0; --i) v = v * long_ops::run_limb_base + run.limb[i];
        expect(v == exact, "run_mul: wrong product");
        expect(run.used == 1 || run.limb[run.used - 1] != 0, "run_mul: a top limb of 0");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // Every form of the core's loops that this build and CPU have, each
    // held to the exact integers.
    cpu::choose(in.ConsumeIntegralInRange<std::int32_t>(0, cpu::form_count() - 1));
    switch (in.ConsumeIntegralInRange<int>(0, 6)) {
        case 0: check_mul_small(in); break;
        case 1: check_add(in); break;
        case 2: check_push_and_copy(in); break;
        case 3: check_mul_long(in); break;
        case 4: check_write(in); break;
        case 5: check_run<60>(in); break;
        case 6: check_run<1000>(in); break;
    }
    return 0;
}
