// Failures are recorded, not thrown: a failing operation records its number,
// and the check after each statement ends the tool when one is pending.
#pragma once

#include <cstdint>
#include <source_location>

// Records number as the pending failure; a later failure replaces it.
void record_failure(std::int32_t number);

// The pending failure number; 0 while nothing has failed.
std::int32_t pending_failure();

// Forgets the pending failure (a tool never does; tests of the core do).
void clear_failure();

// Ends the tool through run_error when a failure is pending; where names
// the check in the failure report.
void io_check(std::source_location where = std::source_location::current());
