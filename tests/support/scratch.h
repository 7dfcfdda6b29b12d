// SPDX-License-Identifier: MIT
// Scratch files and folders for the tests, the fuzz targets and the
// benchmarks, in $TMPDIR or /tmp.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace support {

// A name template for mkstemp or mkdtemp: the folder, stem, ".XXXXXX".
inline std::string scratch_template(const std::string& stem) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/" + stem + ".XXXXXX";
}

// A new empty file; its path, or "" when none could be made.
inline std::string new_scratch_file(const std::string& stem) {
    std::string path = scratch_template(stem);
    int fd = mkstemp(path.data());
    if (fd < 0) return "";
    close(fd);
    return path;
}

// A fresh folder, removed with everything in it at the end of its scope.
class scratch_dir {
public:
    explicit scratch_dir(const std::string& stem = "scratch") : path_(scratch_template(stem)) {
        if (mkdtemp(path_.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + path_);
    }
    ~scratch_dir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Makes the file hold exactly these bytes; gives its path.
    std::string write(const std::string& name, std::string_view bytes) const {
        std::string where = file(name);
        int fd = ::open(where.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) throw std::runtime_error("cannot create " + where);
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(fd);
                throw std::runtime_error("cannot write " + where);
            }
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        return where;
    }

    // The bytes of the file, or nothing when there is no such regular file.
    std::optional<std::string> read(const std::string& name) const {
        std::string where = file(name);
        struct stat st;
        if (::stat(where.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
        int fd = ::open(where.c_str(), O_RDONLY);
        if (fd < 0) return std::nullopt;
        std::string bytes;
        char block[65536];
        for (;;) {
            ssize_t n = ::read(fd, block, sizeof block);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            bytes.append(block, static_cast<std::size_t>(n));
        }
        ::close(fd);
        return bytes;
    }

private:
    std::string path_;
};

}  // namespace support
