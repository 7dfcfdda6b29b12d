// SPDX-License-Identifier: MIT
#include "cpu.h"

namespace cpu {

namespace {
bool plain_asked = false;
}  // namespace

namespace detail {

#if CORE_SSE2_LOOPS && defined(__SSE2__)
std::int8_t sse2_state = 1;
#else
std::int8_t sse2_state = -1;
#endif

std::int8_t find_sse2() {
#if CORE_SSE2_LOOPS && defined(__SSE2__)
    sse2_state = plain_asked ? 0 : 1;
#elif CORE_SSE2_LOOPS
    __builtin_cpu_init();
    sse2_state = __builtin_cpu_supports("sse2") && !plain_asked ? 1 : 0;
#else
    sse2_state = 0;
#endif
    return sse2_state;
}

}  // namespace detail

void use_plain_loops(bool plain) {
    plain_asked = plain;
    detail::find_sse2();
}

}  // namespace cpu
