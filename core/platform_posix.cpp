// SPDX-License-Identifier: MIT
// The platform layer on POSIX systems.
#include "platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef DECIMAL_TOOLS_COVERAGE
extern "C" void __gcov_dump();
#endif

namespace platform {

namespace {

bool started = false;
bool missing_at_start[3] = {false, false, false};

bool descriptor_open(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// A standard descriptor counts as present when it was there at start (or, in
// a process that never called start_process, when it is open now).
bool standard_present(int fd) { return started ? !missing_at_start[fd] : descriptor_open(fd); }

void write_all_ignoring_errors(int fd, const unsigned char* buf, std::int32_t len) {
    while (len > 0) {
        ssize_t done = write(fd, buf, static_cast<size_t>(len));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return;
        buf += done;
        len -= static_cast<std::int32_t>(done);
    }
}

}  // namespace

void start_process() {
    if (started) return;
    // Ignoring SIGPIPE fails only for an invalid signal number; there is
    // nothing to do about it here.
    (void)signal(SIGPIPE, SIG_IGN);
    // A missing standard descriptor is filled with /dev/null, so that no file
    // the tool opens later can take its number and receive a failure report.
    for (int fd = 0; fd < 3; ++fd) {
        if (descriptor_open(fd)) continue;
        missing_at_start[fd] = true;
        int filler = open("/dev/null", O_RDWR);
        if (filler >= 0 && filler != fd) close(filler);
    }
    started = true;
}

std::int32_t open_existing(const char* name, os_handle* h) {
    int fd;
    do fd = open(name, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    *h = fd;
    return 0;
}

std::int32_t create_or_truncate(const char* name, os_handle* h) {
    int fd;
    do fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    *h = fd;
    return 0;
}

std::int32_t read_block(os_handle h, unsigned char* buf, std::int32_t cap, std::int32_t* got) {
    *got = 0;
    for (;;) {
        ssize_t done = read(static_cast<int>(h), buf, static_cast<size_t>(cap));
        if (done >= 0) {
            *got = static_cast<std::int32_t>(done);
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno == EPIPE) return 0;
        return errno;
    }
}

std::int32_t write_block(os_handle h, const unsigned char* buf, std::int32_t len) {
    while (len > 0) {
        ssize_t done = write(static_cast<int>(h), buf, static_cast<size_t>(len));
        if (done < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (done == 0) return EIO;
        buf += done;
        len -= static_cast<std::int32_t>(done);
    }
    return 0;
}

std::int32_t close_handle(os_handle h) {
    // close is not retried on EINTR: the descriptor is gone either way.
    if (close(static_cast<int>(h)) != 0 && errno != EINTR) return errno;
    return 0;
}

std::int32_t kind_of(os_handle h, file_kind* kind) {
    struct stat st;
    if (fstat(static_cast<int>(h), &st) != 0) return errno;
    *kind = S_ISCHR(st.st_mode) ? file_kind::char_device : file_kind::other;
    return 0;
}

// A standard descriptor that is there and open for the direction wanted.
static bool standard_usable(int fd, int unwanted_mode) {
    if (!standard_present(fd)) return false;
    int flags = fcntl(fd, F_GETFL);
    return flags != -1 && (flags & O_ACCMODE) != unwanted_mode;
}

bool standard_input(os_handle* h) {
    if (!standard_usable(0, O_WRONLY)) return false;
    *h = 0;
    return true;
}

bool standard_output(os_handle* h) {
    if (!standard_usable(1, O_RDONLY)) return false;
    *h = 1;
    return true;
}

void report_on_console(const char* bytes, std::int32_t len) {
    if (!standard_present(1)) return;
    write_all_ignoring_errors(1, reinterpret_cast<const unsigned char*>(bytes), len);
}

void report_in_window(const char* text, std::int32_t len) {
    if (!standard_present(2)) return;
    static const unsigned char line_end[2] = {13, 10};
    write_all_ignoring_errors(2, reinterpret_cast<const unsigned char*>(text), len);
    write_all_ignoring_errors(2, line_end, 2);
}

void exit_process(std::int32_t status) {
#ifdef DECIMAL_TOOLS_COVERAGE
    // _Exit skips the write-out of the coverage counts: the coverage build
    // writes them out first.
    __gcov_dump();
#endif
    std::_Exit(status);
}

}  // namespace platform
