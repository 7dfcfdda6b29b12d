#include "run_error.h"

#include <cstring>

#include "failure.h"
#include "platform.h"
#include "text_file.h"

namespace {

bool windowed = false;

// The file's name with the folder it stands in ("bigpow/main.cpp"), the part
// of a source path that does not depend on where the tree lies.
const char* folder_and_name(const char* path) {
    const char* name = path;
    const char* folder = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            folder = name;
            name = p + 1;
        }
    }
    return folder;
}

}  // namespace

std::uint32_t place_code(const char* file, std::uint32_t line) {
    // FNV-1a over the folder and name, either separator read as '/',
    // folded to 16 bits.
    std::uint32_t hash = 2166136261u;
    for (const char* p = folder_and_name(file); *p != '\0'; ++p) {
        hash ^= static_cast<unsigned char>(*p == '\\' ? '/' : *p);
        hash *= 16777619u;
    }
    std::uint32_t file_part = (hash >> 16) ^ (hash & 0xFFFFu);
    return file_part << 16 | (line & 0xFFFFu);
}

std::uint32_t place_code(const std::source_location& where) { return place_code(where.file_name(), where.line()); }

std::int32_t failure_status(std::int32_t number) {
    std::int32_t status = number & 0xFF;
    return status != 0 ? status : 255;
}

void format_report(std::int32_t number, std::uint32_t place, char out[report_length]) {
    static const char template_text[] = "Runtime error     at 00000000";
    static const char hex_digits[] = "0123456789ABCDEF";
    std::memcpy(out, template_text, report_length);
    std::int32_t value = number & 0xFF;
    std::int32_t at = 16;  // the number's last digit stands at position 17
    do {
        out[at--] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    at = 28;  // the place's last hexadecimal digit stands at position 29
    do {
        out[at--] = hex_digits[place & 0xFu];
        place >>= 4;
    } while (place != 0);
}

void start_console_tool() {
    windowed = false;
    platform::start_process();
}

void start_windowed_tool() {
    windowed = true;
    platform::start_process();
}

void io_check(std::source_location where) {
    std::int32_t pending = pending_failure();
    if (pending != 0) run_error(pending, where);
}

void run_error(std::int32_t number, std::source_location where) {
    std::int32_t status = failure_status(number);
    char report[report_length + 3];
    format_report(status, place_code(where), report);
    // What console_out still holds comes before the report.
    close_console_pair();
    if (windowed) {
        platform::report_in_window(report, report_length);
    } else {
        report[report_length] = '\0';
        report[report_length + 1] = 13;
        report[report_length + 2] = 10;
        platform::report_on_console(report, report_length + 3);
    }
    platform::exit_process(status);
}

void end_tool(std::source_location where) {
    close_console_pair();
    io_check(where);
    platform::exit_process(0);
}
