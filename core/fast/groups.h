// SPDX-License-Identifier: MIT
// mul_small's steps in groups of digits; keeps the contract of its entry in
// cpu::forms.
#pragma once

#include <cstdint>

namespace fast::groups {

std::int32_t mul_small_steps(std::int32_t* dst, const std::int32_t* src, std::int32_t n, std::int64_t k,
                             std::int64_t* carry);

}  // namespace fast::groups
