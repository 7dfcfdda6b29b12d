// SPDX-License-Identifier: MIT
// What the tools write, worked out with exact integers (exact.h), for the
// rows of the end-to-end tables.
#pragma once

#include <string>

#include "exact.h"

namespace e2e {

// permcount's table, lines 1 to n.
inline std::string table_to(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += std::to_string(i) + "--------" + support::padded(support::factorial(static_cast<unsigned long>(i))) +
                "\r\n";
    return text;
}

// bigpow's output file for base and exponent: the signed power (1 for an
// exponent below 1).
inline std::string power_of(long long base, int exponent) {
    return support::signed_padded(
        support::power(mpz_class(static_cast<long>(base)), static_cast<unsigned long>(exponent < 0 ? 0 : exponent)));
}

// bigpow's trace: every power from the first to the exponent's.
inline std::string trace_of(long long base, int exponent) {
    std::string text;
    for (int k = 1; k <= exponent; ++k) text.append(power_of(base, k));
    return text;
}

}  // namespace e2e
