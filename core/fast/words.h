// SPDX-License-Identifier: MIT
// The byte loops a machine word at a time, for any byte order; each keeps
// the contract of its entry in cpu::forms.
#pragma once

#include <cstdint>

namespace fast::words {

std::int32_t digit_values(std::int32_t* out, const unsigned char* b, std::int32_t max);
std::int32_t skip_to_stop(const unsigned char* b, std::int32_t from, std::int32_t to, unsigned char stop);
std::int32_t skip_to_digit(const unsigned char* b, std::int32_t from, std::int32_t to, unsigned char stop);
std::int32_t digit_text(unsigned char* out, const std::int32_t* x, std::int32_t top, std::int32_t max);
std::int32_t reverse_steps(std::int32_t* x, std::int32_t n);

}  // namespace fast::words
