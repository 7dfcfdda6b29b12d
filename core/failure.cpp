#include "failure.h"

namespace {
// The tools run on one thread, so one plain number serves.
std::int32_t pending = 0;
}  // namespace

void record_failure(std::int32_t number) { pending = number; }

std::int32_t pending_failure() { return pending; }

void clear_failure() { pending = 0; }
