// Scratch files of the fuzz targets, in $TMPDIR or /tmp.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace fuzz {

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

}  // namespace fuzz
