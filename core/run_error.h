// The single failure path of every tool: the check after each statement,
// the report, and the start and end of a run.
#pragma once

#include <cstdint>
#include <source_location>

// The message is always this long: "Runtime error     at 00000000".
inline constexpr std::int32_t report_length = 29;

// A 32-bit value naming a place in the source: the high half is a hash of the
// file's name and folder (such as "bigpow/main.cpp"), the low half its line.
std::uint32_t place_code(const char* file, std::uint32_t line);
std::uint32_t place_code(const std::source_location& where);

// The exit status, shown and returned, for a failure number: its low 8
// bits, or 255 when those are 0, so that a failure never ends as a success.
std::int32_t failure_status(std::int32_t number);

// Fills out with the 29 characters of the report for number (its low 8 bits)
// and place.
void format_report(std::int32_t number, std::uint32_t place, char out[report_length]);

// The tool's start: declares where a failure report goes. Console tools
// report on the standard output; a windowed tool in a message box.
void start_console_tool();
void start_windowed_tool();

// Ends the tool through run_error when a failure is pending; where names
// the check in the failure report.
void io_check(std::source_location where = std::source_location::current());

// Reports the failure, closes the console pair and ends the process with
// failure_status(number) as exit status. The tool's own files are left as they
// are: neither written out nor closed.
[[noreturn]] void run_error(std::int32_t number,
                            std::source_location where = std::source_location::current());

// The normal end: the console pair is written out and closed, exit status 0.
// If the text still buffered for the console cannot be written, the run
// ends through run_error instead.
[[noreturn]] void end_tool(std::source_location where = std::source_location::current());
