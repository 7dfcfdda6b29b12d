// SPDX-License-Identifier: MIT
// The Windows platform layer and the console pair on top of it, checked
// from inside a Windows process: sharing, error numbers, pipes, kinds of
// handle and missing standard handles. Runs in the current directory,
// prints one line per failed check and ends with the number of them.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

#include "failure.h"
#include "platform.h"
#include "text_file.h"

namespace {

// Raised by check alone and returned by main as the exit status, so 0 means that all checks
// passed.
int failures = 0;

// A failed check is printed and counted but does not stop the run, so later checks still happen.
// The value in got serves only the message.
void check(bool ok, const char* what, long got) {
    if (ok) return;
    ++failures;
    std::printf("FAILED: %s (got %ld)\n", what, got);
}

void check_number(std::int32_t got, std::int32_t want, const char* what) { check(got == want, what, got); }

// A second open of name by another party that shares the file with
// everyone: 0 when it succeeds, else the system's number.
std::int32_t second_open(const char* name, DWORD access) {
    // This open shares everything, so a sharing violation can only come from what the handle
    // already open refuses to share.
    HANDLE h = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return static_cast<std::int32_t>(GetLastError());
    // Closed at once, so that this handle cannot get in the way of the opens that follow.
    CloseHandle(h);
    return 0;
}

// One read gives the want bytes still there, the next the end of the data.
void reads_then_ends(platform::os_handle h, std::int32_t want, const char* what) {
    unsigned char buf[16];
    // Starts at -1 so that a read that reports success without setting the count is caught. The
    // buffer is larger than what the callers have waiting, so one read can take it all.
    std::int32_t got = -1;
    check_number(platform::read_block(h, buf, 16, &got), 0, what);
    check_number(got, want, what);
    check_number(platform::read_block(h, buf, 16, &got), 0, what);
    check_number(got, 0, what);
}

void file_written_is_shared_with_readers_only() {
    platform::os_handle h = platform::no_handle;
    check_number(platform::create_or_truncate("shared.txt", &h), 0, "create shared.txt");
    check_number(second_open("shared.txt", GENERIC_READ), 0, "a reader beside the writer");
    check_number(second_open("shared.txt", GENERIC_WRITE), ERROR_SHARING_VIOLATION, "a second writer");
    platform::os_handle again = platform::no_handle;
    check_number(platform::create_or_truncate("shared.txt", &again), ERROR_SHARING_VIOLATION,
                 "a second create through the layer");
    // The digits 42 with CR and LF. These four bytes stay in the file, and
    // file_read_is_shared_with_readers_only counts them later.
    static const unsigned char text[] = {'4', '2', 13, 10};
    check_number(platform::write_block(h, text, 4), 0, "write to shared.txt");
    check_number(platform::close_handle(h), 0, "close shared.txt");
    // This open neither truncates nor writes, so the contents survive it. It shows that the
    // refusals above came from the open handle and not from the file.
    check_number(second_open("shared.txt", GENERIC_WRITE), 0, "a writer once it is closed");
}

void file_read_is_shared_with_readers_only() {
    platform::os_handle h = platform::no_handle;
    check_number(platform::open_existing("shared.txt", &h), 0, "open shared.txt for reading");
    check_number(second_open("shared.txt", GENERIC_READ), 0, "a second reader");
    check_number(second_open("shared.txt", GENERIC_WRITE), ERROR_SHARING_VIOLATION, "a writer beside the reader");
    reads_then_ends(h, 4, "shared.txt");
    check_number(platform::close_handle(h), 0, "close after reading");
}

void open_failures_give_the_systems_numbers() {
    // One variable serves all the failed opens, and the check at the end shows that none of them
    // left a handle in it.
    platform::os_handle h = platform::no_handle;
    check_number(platform::open_existing("missing.txt", &h), ERROR_FILE_NOT_FOUND, "a missing file");
    check_number(platform::open_existing("no_such_dir\\x.txt", &h), ERROR_PATH_NOT_FOUND, "a missing directory");
    // The result is not needed: if the directory is left from an earlier run, the call fails but
    // the directory is there all the same.
    CreateDirectoryA("a_dir", nullptr);
    check_number(platform::open_existing("a_dir", &h), ERROR_ACCESS_DENIED, "a directory to read");
    check_number(platform::create_or_truncate("a_dir", &h), ERROR_ACCESS_DENIED, "a directory to write");
    check_number(platform::create_or_truncate("no_such_dir\\x.txt", &h), ERROR_PATH_NOT_FOUND,
                 "a file to create in a missing directory");
    check(h == platform::no_handle, "no handle after failed opens", static_cast<long>(h));
}

void pipes_end_and_break() {
    HANDLE r = nullptr;
    HANDLE w = nullptr;
    if (!CreatePipe(&r, &w, nullptr, 0)) {
        check(false, "CreatePipe", static_cast<long>(GetLastError()));
        return;
    }
    platform::os_handle rh = reinterpret_cast<platform::os_handle>(r);
    platform::os_handle wh = reinterpret_cast<platform::os_handle>(w);
    // Set to the wrong answer first, so that a kind_of that leaves it untouched fails the check.
    platform::file_kind kind = platform::file_kind::char_device;
    check_number(platform::kind_of(rh, &kind), 0, "the kind of a pipe");
    check(kind == platform::file_kind::other, "a pipe is no character device", static_cast<long>(kind));

    static const unsigned char text[] = {'a', 'b'};
    check_number(platform::write_block(wh, text, 2), 0, "write into the pipe");
    // The write end has to be closed before the reading: with it open, the second read would wait
    // for more data instead of finding the end.
    CloseHandle(w);
    // The two bytes are still delivered after the writer has gone. Windows then reports a broken
    // pipe, which read_block has to turn into success with a count of 0.
    reads_then_ends(rh, 2, "a pipe whose writer is gone: the end, no failure");
    CloseHandle(r);

    // A new pipe for the opposite case, where the read end goes first. Here the error must come
    // through, as the bytes have nowhere to go.
    if (!CreatePipe(&r, &w, nullptr, 0)) return;
    CloseHandle(r);
    std::int32_t err = platform::write_block(reinterpret_cast<platform::os_handle>(w), text, 2);
    check(err == ERROR_NO_DATA || err == ERROR_BROKEN_PIPE, "a write once the reader is gone fails: 232 or 109", err);
    CloseHandle(w);
}

void kinds_of_handles() {
    platform::os_handle h = platform::no_handle;
    platform::file_kind kind = platform::file_kind::other;
    HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    check_number(platform::kind_of(reinterpret_cast<platform::os_handle>(nul), &kind), 0, "the kind of NUL");
    check(kind == platform::file_kind::char_device, "NUL is a character device", static_cast<long>(kind));
    CloseHandle(nul);

    check_number(platform::open_existing("shared.txt", &h), 0, "open shared.txt again");
    // Reset to the other kind, since the value left from NUL has to be replaced by the call for
    // the check to pass.
    kind = platform::file_kind::char_device;
    check_number(platform::kind_of(h, &kind), 0, "the kind of a disk file");
    check(kind == platform::file_kind::other, "a disk file is no character device", static_cast<long>(kind));
    // h keeps its old value on purpose. Nothing is opened before the next call, so that the number
    // does not come to name another object.
    platform::close_handle(h);
    // A handle that is closed: its kind cannot be told.
    check_number(platform::kind_of(h, &kind), 0, "the kind of a closed handle");
    // kind_of still returns 0 here: not being able to tell the kind is an answer in kind, not a
    // failure number.
    check(kind == platform::file_kind::unknown, "a closed handle's kind cannot be told", static_cast<long>(kind));
}

// The console pair without standard handles: 104 for reading, 105 for
// writing, whether the handle is NULL or INVALID_HANDLE_VALUE.
void missing_standard_handles() {
    // Both handles are kept so that they can be put back after the loop, which replaces them for
    // the whole process.
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE missing[] = {nullptr, INVALID_HANDLE_VALUE};
    for (HANDLE m : missing) {
        SetStdHandle(STD_INPUT_HANDLE, m);
        SetStdHandle(STD_OUTPUT_HANDLE, m);
        platform::os_handle h = platform::no_handle;
        check(!platform::standard_input(&h), "no standard input", static_cast<long>(h));
        check(!platform::standard_output(&h), "no standard output", static_cast<long>(h));

        // Cleared before each operation, so that the number checked comes from that operation and
        // not from the one before.
        clear_failure();
        skip_line(console_in);
        check_number(pending_failure(), not_readable_failure, "reading console_in without a standard input");
        clear_failure();
        write_str(console_out, "x");
        check_number(pending_failure(), not_writable_failure, "writing console_out without a standard output");
        clear_failure();
    }
    SetStdHandle(STD_INPUT_HANDLE, in);
    SetStdHandle(STD_OUTPUT_HANDLE, out);
}

}  // namespace

int main() {
    // The order matters: this call creates shared.txt with its four bytes, which the next one
    // reads and kinds_of_handles opens again.
    file_written_is_shared_with_readers_only();
    file_read_is_shared_with_readers_only();
    open_failures_give_the_systems_numbers();
    pipes_end_and_break();
    kinds_of_handles();
    missing_standard_handles();
    std::printf("%d failed\n", failures);
    std::fflush(stdout);
    return failures;
}
