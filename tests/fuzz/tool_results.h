// What each tool must have written for an input, worked out apart from the
// tools: the input read by the plain model of reading_model.h, the numbers
// by exact wide integers. Each check gives nothing when the run's status,
// output file and (for bigpow) trace agree with the input, and otherwise
// what is wrong.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "reading_model.h"

namespace fuzz {

using fault = const char*;  // nullptr: no fault

struct digit_run {
    std::string digits;
    bool overflow = false;  // a digit beyond the capacity came
};

// The digits read_digits takes, up to the stop, or up to the first digit
// that does not fit cap.
inline digit_run read_digit_run(model_reader& in, bool to_eof, std::size_t cap) {
    digit_run run;
    while (!(to_eof ? in.at_eof() : in.at_eoln())) {
        std::int32_t c = in.read_char();
        if (c < '0' || c > '9') continue;
        if (run.digits.size() == cap) {
            run.overflow = true;
            return run;
        }
        run.digits += static_cast<char>(c);
    }
    return run;
}

inline mpz_class value_of(const std::string& digits) { return digits.empty() ? mpz_class(0) : mpz_class(digits, 10); }

// The value's decimal digits padded on the left with zeros to width; a
// zero value has no significant digit.
inline std::string padded(const mpz_class& v, std::size_t width) {
    std::string s = v == 0 ? std::string() : v.get_str(10);
    return s.size() < width ? std::string(width - s.size(), '0') + s : s;
}

// status 201, or 0 with the expected output.
inline fault output_or_capacity(bool overflow, int status, const std::optional<std::string>& output,
                                const std::string& want) {
    if (overflow) return status == 201 ? nullptr : "a digit run beyond the capacity did not end with 201";
    if (status != 0) return "a run within the capacity failed";
    return output == want ? nullptr : "wrong output";
}

constexpr std::size_t long_cap = 1000;

inline fault bigprod_fault(std::string_view input, int status, const std::string&,
                           const std::optional<std::string>& output) {
    model_reader in(input);
    digit_run a = read_digit_run(in, false, long_cap);
    digit_run b = a.overflow ? digit_run{} : read_digit_run(in, true, long_cap);
    std::string want;
    if (!b.digits.empty())
        want = padded(value_of(a.digits) * value_of(b.digits), a.digits.size() + b.digits.size() - 1);
    return output_or_capacity(a.overflow || b.overflow, status, output, want);
}

inline fault bigscale_fault(std::string_view input, int status, const std::string&,
                            const std::optional<std::string>& output) {
    model_reader in(input);
    digit_run number = read_digit_run(in, false, long_cap);
    if (number.overflow) return status == 201 ? nullptr : "a digit run beyond the capacity did not end with 201";
    std::optional<std::int32_t> k = in.read_int();
    if (!k) return status == 106 ? nullptr : "a multiplier off the syntax did not end with 106";
    mpz_class product = value_of(number.digits) * (*k < 0 ? -mpz_class(*k) : mpz_class(*k));
    std::string want = (*k < 0 && product != 0 ? "-" : "") + padded(product, number.digits.size());
    return output_or_capacity(false, status, output, want);
}

inline fault bigsum_fault(std::string_view input, int status, const std::string&,
                          const std::optional<std::string>& output) {
    constexpr std::size_t cap = 100;
    model_reader in(input);
    digit_run a = read_digit_run(in, false, cap);
    digit_run b;
    if (!a.overflow) {
        in.read_char();
        in.skip_line();
        b = read_digit_run(in, false, cap);
    }
    std::size_t width = a.digits.size() > b.digits.size() ? a.digits.size() : b.digits.size();
    return output_or_capacity(a.overflow || b.overflow, status, output,
                              padded(value_of(a.digits) + value_of(b.digits), width) + "\r\n");
}

// The lines or steps a run wrote must be the first ones of the whole table
// or trace; a run that stopped with 201 stopped at one that needs more than
// the capacity, which means more than long_cap digits.
struct sequence_check {
    const std::string& written;
    std::size_t at = 0;
    // Takes the next expected piece; false once the written text parts from it.
    bool next(const std::string& piece) {
        if (written.compare(at, piece.size(), piece) != 0) return false;
        at += piece.size();
        return true;
    }
    bool all_seen() const { return at == written.size(); }
};

inline std::size_t digits_of(const mpz_class& v) { return v == 0 ? 1 : mpz_sizeinbase(v.get_mpz_t(), 10); }

inline fault permcount_fault(std::string_view input, int status, const std::string&,
                             const std::optional<std::string>& output) {
    model_reader in(input);
    std::optional<std::int32_t> n = in.read_int();
    if (!n) return status == 106 ? nullptr : "a count off the syntax did not end with 106";
    if (status != 0 && status != 201) return "a count of the syntax failed with another number";
    if (!output) return "no table";
    sequence_check table{*output};
    mpz_class fact = 1;
    for (std::int64_t i = 1; i <= *n; ++i) {
        fact *= static_cast<unsigned long>(i);
        std::string line = std::to_string(i) + "--------" + fact.get_str(10) + "\r\n";
        if (table.all_seen() && status == 201)
            return digits_of(fact) > long_cap ? nullptr : "201 at a factorial within the capacity";
        if (!table.next(line)) return "wrong table";
    }
    return status == 0 && table.all_seen() ? nullptr : "the table does not end where it should";
}

inline fault bigpow_fault(std::string_view input, int status, const std::string& trace,
                          const std::optional<std::string>& output) {
    model_reader in(input);
    std::optional<std::int32_t> base = in.read_int();
    std::optional<std::int32_t> exponent = in.read_int();
    if (!base || !exponent) return status == 106 ? nullptr : "a number off the syntax did not end with 106";
    if (status != 0 && status != 201) return "numbers of the syntax failed with another number";
    // The trace before a failure report; the generic check has seen the report.
    std::string steps = status == 0 ? trace : trace.substr(0, trace.size() - 32);
    sequence_check shown{steps};
    const mpz_class magnitude = *base < 0 ? -mpz_class(*base) : mpz_class(*base);
    mpz_class power = 1;
    std::string text = "1";
    for (std::int64_t k = 1; k <= *exponent; ++k) {
        power *= magnitude;
        text = (*base < 0 && k % 2 == 1 && power != 0 ? "-" : "") + power.get_str(10);
        if (shown.all_seen() && status == 201)
            return digits_of(power) > long_cap ? nullptr : "201 at a power within the capacity";
        if (!shown.next(text)) return "wrong trace";
    }
    if (status != 0 || !shown.all_seen()) return "the trace does not end where it should";
    return output == text ? nullptr : "wrong output";
}

}  // namespace fuzz
