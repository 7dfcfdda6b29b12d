// SPDX-License-Identifier: MIT
#include "long_text.h"

#include <algorithm>

#include "cpu.h"
#include "failure.h"
#include "run_error.h"

namespace long_ops {

namespace {

// x[0] := n, and x[1..n] := x[n..1]. A fast form may take the first steps
// from both ends.
void settle(std::int32_t* x, std::int32_t n) {
    x[0] = n;
    std::int32_t m = 0;
    if (auto steps = cpu::chosen().reverse_steps) m = steps(x + 1, n);
    std::reverse(x + 1 + m, x + 1 + n - m);
}

}  // namespace

// The digits come most significant first and each must end up the least
// significant: they are taken in the order they come, on top of the digits
// held before (turned round first), and the whole is turned round once, at
// the end of the run or at a failure, before anyone can see it. A read error
// shows as the end of the run and is pending then.
void read_digits(std::int32_t* x, std::int32_t cap, text_file& f, digit_stop stop) {
    std::int32_t n = x[0];
    settle(x, n);
    bool full = false;
    n += take_digits(f, stop, x + 1 + n, cap - n, &full);
    if (full) {
        // The digit that has no room is read, as a character loop reads it.
        read_char(f);
        record_failure(capacity_failure);
    }
    settle(x, n);
    io_check();
}

namespace {

// out[0..m) := the characters of x[top], x[top - 1], ... for the longest run
// of elements 0 to 9 from x[top] down, m at most max and top; returns m. A
// fast form may take the first of them.
std::int32_t format_digits(unsigned char* out, const std::int32_t* x, std::int32_t top, std::int32_t max) {
    std::int32_t limit = max < top ? max : top;
    std::int32_t m = 0;
    if (auto text = cpu::chosen().digit_text) m = text(out, x, top, limit);
    for (; m < limit; ++m) {
        std::int32_t e = x[top - m];
        if (e < 0 || e > 9) break;
        out[m] = static_cast<unsigned char>('0' + e);
    }
    return m;
}

}  // namespace

// Into a file that is not a character device the elements' digits go
// straight into the buffer, a run at a time; the buffer is written out when
// it is full, exactly as element by element. Elsewhere, and for an element
// that is not a single digit, one write statement each. Elements of any form.
template <typename elements> void write_elements(text_file& f, const elements& x) {
    std::int32_t i = x[0];
    while (i >= 1) {
        std::int32_t room = 0;
        unsigned char* out = output_room(f, &room);
        std::int32_t taken = out != nullptr ? format_digits(out, x, i, room) : 0;
        if (taken == 0) {
            write_int(f, x[i]);
            end_write(f);
            io_check();
            --i;
            continue;
        }
        commit_output(f, taken);
        io_check();
        i -= taken;
    }
}

template <typename elements> void write_signed_elements(text_file& f, const elements& x, bool negative) {
    if (negative && !is_zero(x)) {
        write_str(f, "-");
        end_write(f);
        io_check();
    }
    write_elements(f, x);
}

void write(text_file& f, const std::int32_t* x) { write_elements(f, x); }

void write_signed(text_file& f, const std::int32_t* x, bool negative) { write_signed_elements(f, x, negative); }

namespace {

// The four characters of each value 0 to 9999, leading zeros included.
struct quad_table {
    unsigned char of[10000][4];
};
constexpr quad_table make_quads() {
    quad_table t{};
    for (std::int32_t v = 0; v < 10000; ++v)
        for (std::int32_t j = 0, p = 1000; j < 4; ++j, p /= 10)
            t.of[v][j] = static_cast<unsigned char>('0' + v / p % 10);
    return t;
}
constexpr quad_table quads = make_quads();

constexpr std::uint32_t powers_of_ten[run_limb_digits + 1] = {1,      10,      100,      1000,     10000,
                                                             100000, 1000000, 10000000, 100000000};

// out[0..8) := the eight digits of a limb v below 10^8, leading zeros
// included, as two quads.
void eight_digits(unsigned char* out, std::size_t v) {
    std::size_t high = v / 10000;
    std::memcpy(out, quads.of[high], 4);
    std::memcpy(out + 4, quads.of[v - high * 10000], 4);
}

// out[0..8n) := the text of the n limbs from top down, eight digits each,
// four limbs a step.
void limbs_text(unsigned char* out, const std::uint32_t* top, std::int32_t n) {
    constexpr std::ptrdiff_t width = run_limb_digits;
    const std::uint32_t* limb = top;
    for (; n >= 4; n -= 4, limb -= 4, out += 4 * width) {
        eight_digits(out, limb[0]);
        eight_digits(out + width, limb[-1]);
        eight_digits(out + 2 * width, limb[-2]);
        eight_digits(out + 3 * width, limb[-3]);
    }
    for (; n > 0; --n, --limb, out += width) eight_digits(out, *limb);
}

// The element form of a running product, seen through its limbs: element
// i below the top one is the digit of place i - 1, the top element (i =
// count) the value's digits from place count - 1 up, which are at most ten
// and at most 2147483647. The element form's top element is not 0 unless
// the value is, so the value has count digits at least (digits, 1 for 0).
// A value 0 keeps the count it had before a step times 0: every element is
// 0 then, and the limbs above the first hold what the steps before left.
struct run_elements {
    std::int32_t count;
    std::int32_t used;
    const std::uint32_t* limb;
    std::int32_t digits;

    std::int32_t digit(std::int32_t place) const {
        std::int32_t at = place / run_limb_digits;
        if (at >= used) return 0;  // a value 0 that kept its count: no limb in use there
        std::uint32_t v = limb[at];
        for (std::int32_t j = place % run_limb_digits; j > 0; --j) v /= 10;
        return static_cast<std::int32_t>(v % 10);
    }
    // The value's digits from place count - 1 up: the part of its limb
    // above that place, and the limbs above it (at most two, for at most
    // ten digits) at their scales.
    std::int32_t top() const {
        std::int32_t low = count - 1;
        std::int32_t j = low / run_limb_digits;
        if (j >= used) return 0;
        std::int32_t shift = low % run_limb_digits;
        std::uint64_t v = limb[j] / powers_of_ten[shift];
        std::uint64_t scale = powers_of_ten[run_limb_digits - shift];
        for (++j; j < used; ++j, scale *= run_limb_base) v += limb[j] * scale;
        return static_cast<std::int32_t>(v);
    }
    std::int32_t operator[](std::int32_t i) const {
        if (i == 0) return count;
        if (i < count) return digit(i - 1);
        return top();
    }
};

run_elements elements_of(std::int32_t count, std::int32_t used, const std::uint32_t* limb) {
    std::int32_t digits = (used - 1) * run_limb_digits + 1;
    for (std::uint32_t p = 10; digits % run_limb_digits != 0 && limb[used - 1] >= p; p *= 10) ++digits;
    return {count, used, limb, digits};
}

bool is_zero(const run_elements& x) { return x.used == 1 && x.limb[0] == 0; }

// out[0..m) := the characters of the elements x[top], x[top - 1], ... while
// they are single digits, m at most max and top: the value's digits from
// place top - 1 down, the head and the tail of a limb through a copy, the
// whole limbs between straight into out.
std::int32_t format_digits(unsigned char* out, const run_elements& x, std::int32_t top, std::int32_t max) {
    if (top == x.count && x.digits > x.count) return 0;  // a top element of two digits or more
    std::int32_t limit = max < top ? max : top;
    if (is_zero(x)) {  // every element 0, also above the one limb in use
        std::memset(out, '0', static_cast<std::size_t>(limit));
        return limit;
    }
    std::int32_t place = top - 1;
    const std::uint32_t* limb = x.limb + place / run_limb_digits;
    std::int32_t head = place % run_limb_digits + 1;  // the places of the first limb taken
    unsigned char text[run_limb_digits];
    if (head > limit) head = limit;
    if (head < run_limb_digits) {
        eight_digits(text, *limb--);
        std::memcpy(out, text + (run_limb_digits - 1 - place % run_limb_digits), static_cast<std::size_t>(head));
    }
    else head = 0;
    unsigned char* at = out + head;
    unsigned char* end = out + limit;
    std::int32_t whole = static_cast<std::int32_t>(end - at) / run_limb_digits;
    limbs_text(at, limb, whole);
    at += static_cast<std::ptrdiff_t>(whole) * run_limb_digits;
    limb -= whole;
    if (at < end) {
        eight_digits(text, *limb);
        std::memcpy(at, text, static_cast<std::size_t>(end - at));
    }
    return limit;
}

}  // namespace

void write_signed_run(text_file& f, std::int32_t count, std::int32_t used, const std::uint32_t* limb,
                      bool negative) {
    write_signed_elements(f, elements_of(count, used, limb), negative);
}

}  // namespace long_ops
