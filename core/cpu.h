// SPDX-License-Identifier: MIT
// The choice between the core's SSE2 loops and its plain ones. A build for
// x86 carries both and takes the SSE2 loops where the CPU has SSE2, found out
// once, at the first use; every other build, and one configured with the
// plain loops only, has the plain loops alone.
#pragma once

#include <cstdint>

#if (defined(__i386__) || defined(__x86_64__)) && !defined(DECIMAL_TOOLS_PLAIN_LOOPS)
#define CORE_SSE2_LOOPS 1
#if defined(__SSE2__)
// Every CPU the build runs on has SSE2.
#define CORE_SSE2_TARGET
#elif defined(_WIN32)
// 32-bit Windows keeps the stack 4-byte aligned; SSE2 spills need 16.
#define CORE_SSE2_TARGET __attribute__((target("sse2"), force_align_arg_pointer))
#else
#define CORE_SSE2_TARGET __attribute__((target("sse2")))
#endif
#else
#define CORE_SSE2_LOOPS 0
#endif

namespace cpu {

namespace detail {
// 1: the SSE2 loops run; 0: the plain ones; -1: not found out yet.
extern std::int8_t sse2_state;
std::int8_t find_sse2();
}  // namespace detail

// True when the SSE2 loops run: the build has them, the CPU has SSE2 and
// use_plain_loops(true) was not called.
inline bool sse2() {
    std::int8_t s = detail::sse2_state;
    return (s >= 0 ? s : detail::find_sse2()) != 0;
}

// From now on the plain loops only (plain), or again the SSE2 loops where
// the CPU has them; for the tests that compare the two.
void use_plain_loops(bool plain);

}  // namespace cpu
