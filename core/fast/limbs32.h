// SPDX-License-Identifier: MIT
// The running product's step in 32-bit pieces: keeps the contract of its
// entry in cpu::forms.
#pragma once

#include <cstdint>

namespace fast::limbs32 {

std::uint32_t limbs_times(std::uint32_t* limb, std::int32_t used, std::uint32_t k);

}  // namespace fast::limbs32
