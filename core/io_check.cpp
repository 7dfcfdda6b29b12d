/*
 * Holds one failure number per thread, which io_check hands to run_error.
 */
#include "io_check.h"

#include "run_error.h"

namespace {
thread_local std::int32_t pending = 0;
}

// Recording 0 has the same effect as clear_failure.
void record_failure(std::int32_t number) { pending = number; }

std::int32_t pending_failure() { return pending; }

void clear_failure() { pending = 0; }

void io_check(std::source_location where) {
    if (pending != 0) run_error(pending, where);
}
