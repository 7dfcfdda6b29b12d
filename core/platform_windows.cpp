// SPDX-License-Identifier: MIT
// The platform layer on Windows: the Win32 API, numbers from GetLastError
// as they are.
#include "platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {

namespace {

// A handle crosses the layer's interface as a plain integer; here it turns
// back into the system's handle, which is what the integer was made from.
HANDLE as_win(os_handle h) { return reinterpret_cast<HANDLE>(h); }  // NOLINT(performance-no-int-to-ptr)

std::int32_t last_error() {
    DWORD err = GetLastError();
    // A failed call always has a number; should the system leave none, the
    // failure still must not read as a success.
    return err != 0 ? static_cast<std::int32_t>(err) : static_cast<std::int32_t>(ERROR_GEN_FAILURE);
}

// Opens name with the access and disposition given; other programs may read
// the file meanwhile, never write it.
std::int32_t open_shared_for_reading(const char* name, DWORD access, DWORD disposition, os_handle* h) {
    HANDLE opened = CreateFileA(name, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return last_error();
    *h = reinterpret_cast<os_handle>(opened);
    return 0;
}

// A standard handle as the process holds it; false when it has none.
bool standard_handle(DWORD which, os_handle* h) {
    HANDLE got = GetStdHandle(which);
    if (got == nullptr || got == INVALID_HANDLE_VALUE) return false;
    *h = reinterpret_cast<os_handle>(got);
    return true;
}

}  // namespace

void start_process() {
    // A failing open reports its number; it never waits on a system dialog
    // (a drive without a disk, for one).
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

std::int32_t open_existing(const char* name, os_handle* h) {
    return open_shared_for_reading(name, GENERIC_READ, OPEN_EXISTING, h);
}

std::int32_t create_or_truncate(const char* name, os_handle* h) {
    return open_shared_for_reading(name, GENERIC_WRITE, CREATE_ALWAYS, h);
}

std::int32_t read_block(os_handle h, unsigned char* buf, std::int32_t cap, std::int32_t* got) {
    *got = 0;
    DWORD done = 0;
    if (!ReadFile(as_win(h), buf, static_cast<DWORD>(cap), &done, nullptr)) {
        std::int32_t err = last_error();
        // The writer of a pipe has gone: the end of the data, not a failure.
        return err == ERROR_BROKEN_PIPE ? 0 : err;
    }
    *got = static_cast<std::int32_t>(done);
    return 0;
}

std::int32_t write_block(os_handle h, const unsigned char* buf, std::int32_t len) {
    while (len > 0) {
        DWORD done = 0;
        if (!WriteFile(as_win(h), buf, static_cast<DWORD>(len), &done, nullptr)) return last_error();
        if (done == 0) return ERROR_WRITE_FAULT;
        buf += done;
        len -= static_cast<std::int32_t>(done);
    }
    return 0;
}

std::int32_t close_handle(os_handle h) { return CloseHandle(as_win(h)) ? 0 : last_error(); }

std::int32_t kind_of(os_handle h, file_kind* kind) {
    // A console is a character device, and so is NUL.
    DWORD type = GetFileType(as_win(h));
    *kind = type == FILE_TYPE_UNKNOWN ? file_kind::unknown
            : type == FILE_TYPE_CHAR  ? file_kind::char_device
                                      : file_kind::other;
    return 0;
}

bool standard_input(os_handle* h) { return standard_handle(STD_INPUT_HANDLE, h); }

bool standard_output(os_handle* h) { return standard_handle(STD_OUTPUT_HANDLE, h); }

void report_on_console(const char* bytes, std::int32_t len) {
    os_handle out = no_handle;
    if (!standard_output(&out)) return;
    write_block(out, reinterpret_cast<const unsigned char*>(bytes), len);  // nothing more to do when it fails
}

void report_in_window(const char* text, std::int32_t len) {
    // The box wants the text NUL-terminated; a report is never longer.
    static char shown[64];
    if (len > static_cast<std::int32_t>(sizeof shown) - 1) len = static_cast<std::int32_t>(sizeof shown) - 1;
    for (std::int32_t i = 0; i < len; ++i) shown[i] = text[i];
    shown[len] = '\0';
    // No owner window, one OK button, no icon; returns when the box is closed.
    MessageBoxA(nullptr, shown, "Error", MB_OK);
}

void exit_process(std::int32_t status) { ExitProcess(static_cast<UINT>(status)); }

}  // namespace platform
