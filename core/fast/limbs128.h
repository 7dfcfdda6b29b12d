// SPDX-License-Identifier: MIT
// mul_long in limbs of sixteen digits, each product of two limbs in 128
// bits: keeps the contract of its entry in cpu::forms.
#pragma once

#include <cstdint>

namespace fast::limbs128 {

std::int32_t mul_long_digits(std::int32_t* out, const std::int32_t* a, std::int32_t na, const std::int32_t* b,
                             std::int32_t nb);

}  // namespace fast::limbs128
