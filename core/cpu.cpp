// SPDX-License-Identifier: MIT
// The sets of forms. CMake compiles each file of core/fast/ only for the
// builds it serves and says which with CORE_FAST_WORDS (the word loops, the
// digit groups of mul_small, the limbs of mul_long) and CORE_FAST_SSE2 (the
// SSE2 loops), and on 32-bit machines CORE_FAST_LIMBS32 (the running
// product's step in 32-bit pieces); a portable build has none, and its one
// set is the portable forms.
#include "cpu.h"

#if CORE_FAST_WORDS
#include "fast/groups.h"
#include "fast/limbs.h"
#include "fast/words.h"
#endif
#if CORE_FAST_SSE2
#include "fast/sse2.h"
#endif
#if CORE_FAST_LIMBS128
#include "fast/limbs128.h"
#endif
#if CORE_FAST_LIMBS32
#include "fast/limbs32.h"
#endif

namespace cpu {

namespace {

constexpr forms portable_forms = {"portable", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

#if CORE_FAST_WORDS
// The running product's step: the plain loop on a 64-bit machine, which
// divides by 10^8 in a multiply; on a 32-bit one in 32-bit pieces.
#if CORE_FAST_LIMBS32
constexpr auto limbs_times_form = fast::limbs32::limbs_times;
#else
constexpr std::uint32_t (*limbs_times_form)(std::uint32_t*, std::int32_t, std::uint32_t) = nullptr;
#endif

constexpr forms word_forms = {"words",
                              fast::words::digit_values,
                              fast::words::skip_to_stop,
                              fast::words::skip_to_digit,
                              fast::words::digit_text,
                              fast::groups::mul_small_steps,
                              fast::limbs::mul_long_digits,
                              limbs_times_form,
                              fast::words::reverse_steps};
#endif

#if CORE_FAST_SSE2
// The product: on x86-64 in limbs of sixteen digits, elsewhere the SSE2
// column sums of eight-digit limbs.
#if CORE_FAST_LIMBS128
constexpr auto sse2_mul_long_form = fast::limbs128::mul_long_digits;
#else
constexpr auto sse2_mul_long_form = fast::sse2::mul_long_digits;
#endif
// The turn-round of a digit run: x86-64 compiles the portable loop into
// SSE2 already; i686 compiles the core without it.
#if defined(__SSE2__)
constexpr std::int32_t (*sse2_reverse_form)(std::int32_t*, std::int32_t) = nullptr;
#else
constexpr auto sse2_reverse_form = fast::sse2::reverse_steps;
#endif

// The SSE2 loops where they earn their place; the word forms for the rest.
constexpr forms sse2_forms = {"sse2",
                              fast::sse2::digit_values,
                              fast::sse2::skip_to_stop,
                              fast::sse2::skip_to_digit,
                              fast::sse2::digit_text,
                              fast::groups::mul_small_steps,
                              sse2_mul_long_form,
                              limbs_times_form,
                              sse2_reverse_form};

// x86-64 has SSE2 on every CPU, fixed when compiling; i686 asks the CPU.
bool cpu_has_sse2() {
#if defined(__SSE2__)
    return true;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
#endif
}
#endif

// The sets this build has and this CPU runs, the portable one first.
const forms* sets[3] = {&portable_forms};
std::int32_t set_count = 0;

void find_sets() {
    set_count = 1;
#if CORE_FAST_WORDS
    sets[set_count++] = &word_forms;
#endif
#if CORE_FAST_SSE2
    if (cpu_has_sse2()) sets[set_count++] = &sse2_forms;
#endif
}

}  // namespace

namespace detail {

const forms* current = nullptr;

const forms* choose_first() {
    if (set_count == 0) find_sets();
    current = sets[set_count - 1];
    return current;
}

}  // namespace detail

std::int32_t form_count() {
    if (set_count == 0) find_sets();
    return set_count;
}

const forms& form(std::int32_t i) { return *sets[i]; }

void choose(std::int32_t i) { detail::current = &form(i); }

}  // namespace cpu
