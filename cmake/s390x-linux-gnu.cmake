# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit big-endian s390x Linux with Debian's cross compiler
# (package g++-s390x-linux-gnu). The binaries run on another machine through
# qemu-user: qemu-s390x -L /usr/s390x-linux-gnu.
set(CMAKE_SYSTEM_PROCESSOR s390x)
# The architecture its Debian package is for.
set(DECIMAL_TOOLS_DEBIAN_ARCHITECTURE s390x)
set(cross_prefix s390x-linux-gnu)
set(qemu_name qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
