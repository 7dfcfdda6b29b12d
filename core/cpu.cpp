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
    bool has = true;
#elif CORE_SSE2_LOOPS
    __builtin_cpu_init();
    bool has = __builtin_cpu_supports("sse2");
#else
    bool has = false;
#endif
    sse2_state = has && !plain_asked ? 1 : 0;
    return sse2_state;
}

}  // namespace detail

void use_plain_loops(bool plain) {
    plain_asked = plain;
    detail::find_sse2();
}

}  // namespace cpu
