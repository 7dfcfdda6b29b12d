// SPDX-License-Identifier: MIT
// The loops in SSE2 registers, sixteen bytes a step; each keeps the
// contract of its entry in cpu::forms. Called only where the CPU has SSE2.
#pragma once

#include <cstdint>

namespace fast::sse2 {

std::int32_t skip_to_stop(const unsigned char* b, std::int32_t from, std::int32_t to, unsigned char stop);
std::int32_t skip_to_digit(const unsigned char* b, std::int32_t from, std::int32_t to, unsigned char stop);
std::int32_t digit_values(std::int32_t* out, const unsigned char* b, std::int32_t max);
std::int32_t digit_text(unsigned char* out, const std::int32_t* x, std::int32_t top, std::int32_t max);
std::int32_t reverse_steps(std::int32_t* x, std::int32_t n);
std::int32_t mul_long_digits(std::int32_t* out, const std::int32_t* a, std::int32_t na, const std::int32_t* b,
                             std::int32_t nb);

}  // namespace fast::sse2
