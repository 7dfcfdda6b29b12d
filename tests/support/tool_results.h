// SPDX-License-Identifier: MIT
// What each tool must have written for an input, worked out apart from the
// tools: the input read by the plain model of reading_model.h, the numbers
// by exact wide integers (exact.h). Each check gives nothing when the run's
// status, output file and (for bigpow) trace agree with the input, and
// otherwise what is wrong. The fuzz targets and the end-to-end garbage test
// check every run against these; tool_models at the end holds one row a tool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "exact.h"
#include "reading_model.h"
#include "tool_table.h"

namespace support {

using fault = const char*;  // nullptr: no fault

// status 201, or 0 with the expected output.
inline fault output_or_capacity(bool overflow, int status, const std::optional<std::string>& output,
                                const std::string& want) {
    if (overflow) return status == 201 ? nullptr : "a digit run beyond the capacity did not end with 201";
    if (status != 0) return "a run within the capacity failed";
    return output == want ? nullptr : "wrong output";
}

// The tool's capacity, from its row of tools/table.txt: a digit run of
// more digits than that, or a result of more elements, ends it with 201.
constexpr std::size_t long_cap_of(std::string_view tool) {
    return static_cast<std::size_t>(tool_table::find(tool)->long_cap);
}

inline fault bigprod_fault(std::string_view input, int status, const std::string&,
                           const std::optional<std::string>& output) {
    constexpr std::size_t long_cap = long_cap_of("bigprod");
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
    constexpr std::size_t long_cap = long_cap_of("bigscale");
    model_reader in(input);
    digit_run number = read_digit_run(in, false, long_cap);
    if (number.overflow) return status == 201 ? nullptr : "a digit run beyond the capacity did not end with 201";
    std::optional<std::int32_t> k = in.read_int();
    if (!k) return status == 106 ? nullptr : "a multiplier off the syntax did not end with 106";
    mpz_class product = value_of(number.digits) * (*k < 0 ? -mpz_class(*k) : mpz_class(*k));
    std::string want = *k < 0 && product != 0 ? "-" : "";
    want.append(padded(product, number.digits.size()));
    return output_or_capacity(false, status, output, want);
}

inline fault bigsum_fault(std::string_view input, int status, const std::string&,
                          const std::optional<std::string>& output) {
    constexpr std::size_t long_cap = long_cap_of("bigsum");
    model_reader in(input);
    digit_run a = read_digit_run(in, false, long_cap);
    digit_run b;
    if (!a.overflow) {
        in.read_char();
        in.skip_line();
        b = read_digit_run(in, false, long_cap);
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

inline fault permcount_fault(std::string_view input, int status, const std::string&,
                             const std::optional<std::string>& output) {
    constexpr std::size_t long_cap = long_cap_of("permcount");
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
            return digit_count(fact) > long_cap ? nullptr : "201 at a factorial within the capacity";
        if (!table.next(line)) return "wrong table";
    }
    return status == 0 && table.all_seen() ? nullptr : "the table does not end where it should";
}

inline fault bigpow_fault(std::string_view input, int status, const std::string& trace,
                          const std::optional<std::string>& output) {
    constexpr std::size_t long_cap = long_cap_of("bigpow");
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
        text.clear();
        if (*base < 0 && k % 2 == 1 && power != 0) text.push_back('-');
        text.append(power.get_str(10));
        if (shown.all_seen() && status == 201)
            return digit_count(power) > long_cap ? nullptr : "201 at a power within the capacity";
        if (!shown.next(text)) return "wrong trace";
    }
    if (status != 0 || !shown.all_seen()) return "the trace does not end where it should";
    return output == text ? nullptr : "wrong output";
}

// bigpow with a base of -1, 0 or 1 runs one quick step per unit of the
// exponent, and an exponent in the billions takes minutes; such inputs are
// not run when the exponent passes this bound.
constexpr std::int32_t longest_trivial_power = 100000;

inline bool bigpow_too_slow(std::string_view input) {
    model_reader model(input);
    std::optional<std::int32_t> base = model.read_int();
    std::optional<std::int32_t> exponent = model.read_int();
    return base && exponent && *base >= -1 && *base <= 1 && *exponent > longest_trivial_power;
}

inline bool never_too_slow(std::string_view) { return false; }

// A tool's model: the inputs it takes minutes over by design, which are
// not run, and what is wrong with a run's status, trace and output.
struct tool_model {
    const char* name;
    bool (*too_slow)(std::string_view input);
    fault (*result_fault)(std::string_view input, int status, const std::string& trace,
                          const std::optional<std::string>& output);
};

inline constexpr tool_model tool_models[] = {
    {.name = "bigprod", .too_slow = never_too_slow, .result_fault = bigprod_fault},
    {.name = "permcount", .too_slow = never_too_slow, .result_fault = permcount_fault},
    {.name = "bigscale", .too_slow = never_too_slow, .result_fault = bigscale_fault},
    {.name = "bigsum", .too_slow = never_too_slow, .result_fault = bigsum_fault},
    {.name = "bigpow", .too_slow = bigpow_too_slow, .result_fault = bigpow_fault},
};

// The model of the named tool, or nullptr when there is none.
constexpr const tool_model* model_of(std::string_view name) {
    for (const tool_model& m : tool_models)
        if (name == m.name) return &m;
    return nullptr;
}

}  // namespace support
