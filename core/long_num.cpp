#include "long_num.h"

#include <cstring>

#include "io_check.h"
#include "run_error.h"

namespace long_ops {

namespace {
constexpr std::int64_t element_max = 2147483647;
}

// x[0..cap] := 0.
void clear(std::int32_t* x, std::int32_t cap) {
    std::memset(x, 0, sizeof(std::int32_t) * static_cast<std::size_t>(cap + 1));
}

// x[2..n+1] := x[1..n], x[1] := digit, n := n + 1; false when n = cap.
bool push_digit(std::int32_t* x, std::int32_t cap, std::int32_t digit) {
    std::int32_t n = x[0];
    if (n >= cap) return false;
    for (std::int32_t i = n; i >= 1; --i) x[i + 1] = x[i];
    x[1] = digit;
    x[0] = n + 1;
    return true;
}

void read_digits(std::int32_t* x, std::int32_t cap, text_file& f, bool (*stop)(text_file&)) {
    for (;;) {
        bool done = stop(f);
        io_check();
        if (done) return;
        std::int32_t c = read_char(f);
        io_check();
        if (c >= '0' && c <= '9' && !push_digit(x, cap, c - '0')) {
            record_failure(capacity_failure);
            io_check();
        }
    }
}

// dst[1..n] := digits of src[1..n] * k with carry; the final carry follows.
bool mul_small(std::int32_t* dst, std::int32_t dst_cap, const std::int32_t* src, std::int64_t k) {
    std::int32_t n = src[0];
    if (n > dst_cap) return false;
    std::int64_t carry = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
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

// dst[0..n] := src[0..n].
void copy(std::int32_t* dst, const std::int32_t* src) {
    if (src[0] >= 0)
        std::memmove(dst, src, sizeof(std::int32_t) * static_cast<std::size_t>(src[0] + 1));
}

void write(text_file& f, const std::int32_t* x) {
    for (std::int32_t i = x[0]; i >= 1; --i) {
        write_int(f, x[i]);
        end_write(f);
        io_check();
    }
}

// dst[1..n] := a[1..n] + b[1..n] with carry, n the longer count; then the carry.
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

void write_signed(text_file& f, const std::int32_t* x, bool negative) {
    if (negative && !is_zero(x)) {
        write_str(f, "-");
        end_write(f);
        io_check();
    }
    write(f, x);
}

}  // namespace long_ops
