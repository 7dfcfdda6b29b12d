// SPDX-License-Identifier: MIT
// The platform layer of the fault tools: the real POSIX layer, compiled here
// with every system call it makes routed through an injector that counts the
// calls and makes one of them fail. The tools built on it are the tools
// themselves; only their system calls can go wrong on demand.
//
// Set in the environment of a fault tool:
//   TOOL_FAULT_AT    the number of the call that fails (counted from 1)
//   TOOL_FAULT_KIND  nospace, io, interrupted, broken_pipe (the call does
//                    nothing and fails with that error), or short (a read or
//                    write moves only half of the bytes asked for, at least 1),
//                    or zero (a write moves nothing and returns 0; errno is
//                    left at EINTR, as an interrupted call made again before
//                    leaves it, so that the 0 cannot pass for an interruption)
//   TOOL_FAULT_THEN  CALL:KIND, a second fault: once the call TOOL_FAULT_AT
//                    has failed, the next call named CALL (read, write,
//                    close, open_read, open_write, fstat) fails with KIND too
//   TOOL_FAULT_BAD_BYTE  the offset of a byte of the files read that cannot
//                    be read: every read of a file (not a standard
//                    descriptor) that would take it fails with an I/O error
//   TOOL_FAULT_LOG   a file that receives one line per call:
//                    number, call, descriptor, bytes asked for, result
// Without TOOL_FAULT_AT every call goes through unchanged.

// Every system header the real layer includes comes first, so that the
// renaming below reaches only the layer's own calls.
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace fault {

namespace {

enum class kind { none, nospace, io, interrupted, broken_pipe, short_transfer, zero };

bool configured = false;
long fault_at = 0;
kind fault_kind = kind::none;
long bad_byte = -1;
int log_fd = -1;
long calls = 0;
// The second fault: the call it waits for, and whether the first was made.
char then_call[32] = "";
kind then_kind = kind::none;
bool first_made = false;

kind kind_named(const char* name) {
    if (name == nullptr) return kind::none;
    if (std::strcmp(name, "nospace") == 0) return kind::nospace;
    if (std::strcmp(name, "io") == 0) return kind::io;
    if (std::strcmp(name, "interrupted") == 0) return kind::interrupted;
    if (std::strcmp(name, "broken_pipe") == 0) return kind::broken_pipe;
    if (std::strcmp(name, "short") == 0) return kind::short_transfer;
    if (std::strcmp(name, "zero") == 0) return kind::zero;
    return kind::none;
}

void configure() {
    if (configured) return;
    configured = true;
    const char* at = std::getenv("TOOL_FAULT_AT");
    if (at != nullptr) fault_at = std::strtol(at, nullptr, 10);
    fault_kind = kind_named(std::getenv("TOOL_FAULT_KIND"));
    const char* then = std::getenv("TOOL_FAULT_THEN");
    const char* colon = then != nullptr ? std::strchr(then, ':') : nullptr;
    if (colon != nullptr && static_cast<std::size_t>(colon - then) < sizeof then_call) {
        std::memcpy(then_call, then, static_cast<std::size_t>(colon - then));
        then_call[colon - then] = '\0';
        then_kind = kind_named(colon + 1);
    }
    const char* bad = std::getenv("TOOL_FAULT_BAD_BYTE");
    if (bad != nullptr) bad_byte = std::strtol(bad, nullptr, 10);
    const char* log = std::getenv("TOOL_FAULT_LOG");
    if (log != nullptr) {
        int fd = ::open(log, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // Far above the descriptors the tool gets, so that it sees the
        // same numbers with and without the log.
        if (fd >= 0) {
            log_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 200);
            ::close(fd);
        }
    }
}

void log_call(long number, const char* call, int fd, long asked, long result) {
    if (log_fd < 0) return;
    char line[128];
    int n = std::snprintf(line, sizeof line, "%ld %s %d %ld %ld\n", number, call, fd, asked, result);
    if (n > 0) (void)!::write(log_fd, line, static_cast<std::size_t>(n));
}

// The next call's number; the fault it gets, kind::none when none.
kind next_call(long* number, const char* call) {
    configure();
    *number = ++calls;
    if (*number == fault_at) {
        first_made = true;
        return fault_kind;
    }
    if (first_made && then_kind != kind::none && std::strcmp(call, then_call) == 0) {
        kind second = then_kind;
        then_kind = kind::none;  // the second fault is made once
        return second;
    }
    return kind::none;
}

// Whether a read of count bytes from fd would take the bad byte.
bool takes_bad_byte(int fd, std::size_t count) {
    if (bad_byte < 0 || fd <= 2) return false;
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    return at >= 0 && at <= bad_byte && bad_byte < at + static_cast<off_t>(count);
}

// The error a failing call gives, 0 for a kind that is no error.
int error_of(kind k) {
    switch (k) {
        case kind::nospace: return ENOSPC;
        case kind::io: return EIO;
        case kind::interrupted: return EINTR;
        case kind::broken_pipe: return EPIPE;
        default: return 0;
    }
}

long failed(long number, const char* call, int fd, long asked, int err) {
    log_call(number, call, fd, asked, -1);
    errno = err;
    return -1;
}

}  // namespace

int open(const char* name, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    long number = 0;
    const char* call = (flags & O_CREAT) != 0 ? "open_write" : "open_read";
    int err = error_of(next_call(&number, call));
    if (err != 0) return static_cast<int>(failed(number, call, -1, 0, err));
    int fd = ::open(name, flags, mode);
    log_call(number, call, -1, 0, fd);
    return fd;
}

ssize_t read(int fd, void* buf, std::size_t count) {
    long number = 0;
    kind k = next_call(&number, "read");
    long asked = static_cast<long>(count);
    if (error_of(k) != 0) return failed(number, "read", fd, asked, error_of(k));
    if (takes_bad_byte(fd, count)) return failed(number, "read", fd, asked, EIO);
    if (k == kind::short_transfer && count > 1) count /= 2;
    ssize_t done = ::read(fd, buf, count);
    log_call(number, "read", fd, asked, static_cast<long>(done));
    return done;
}

ssize_t write(int fd, const void* buf, std::size_t count) {
    long number = 0;
    kind k = next_call(&number, "write");
    long asked = static_cast<long>(count);
    if (error_of(k) != 0) return failed(number, "write", fd, asked, error_of(k));
    if (k == kind::zero && count > 0) {
        log_call(number, "write", fd, asked, 0);
        errno = EINTR;
        return 0;
    }
    if (k == kind::short_transfer && count > 1) count /= 2;
    ssize_t done = ::write(fd, buf, count);
    log_call(number, "write", fd, asked, static_cast<long>(done));
    return done;
}

int close(int fd) {
    long number = 0;
    int err = error_of(next_call(&number, "close"));
    if (err != 0) {
        // A close that fails still gives the descriptor up, as on Linux.
        (void)::close(fd);
        return static_cast<int>(failed(number, "close", fd, 0, err));
    }
    int result = ::close(fd);
    log_call(number, "close", fd, 0, result);
    return result;
}

int fstat(int fd, struct stat* st) {
    long number = 0;
    int err = error_of(next_call(&number, "fstat"));
    if (err != 0) return static_cast<int>(failed(number, "fstat", fd, 0, err));
    int result = ::fstat(fd, st);
    log_call(number, "fstat", fd, 0, result);
    return result;
}

int fcntl(int fd, int cmd, ...) {
    // The layer asks only for the descriptor's flags and its status flags,
    // neither of which takes an argument.
    long number = 0;
    const char* call = cmd == F_GETFD ? "fcntl_getfd" : cmd == F_GETFL ? "fcntl_getfl" : "fcntl";
    int err = error_of(next_call(&number, call));
    if (err != 0) return static_cast<int>(failed(number, call, fd, 0, err));
    int result = ::fcntl(fd, cmd);
    log_call(number, call, fd, 0, result);
    return result;
}

}  // namespace fault

// The real layer, its system calls going through the injector above. A
// system call the layer comes to make must be renamed here as well, or the
// walks will not reach it.
#define open fault::open
#define read fault::read
#define write fault::write
#define close fault::close
#define fstat fault::fstat
#define fcntl fault::fcntl
#include "platform_posix.cpp"
