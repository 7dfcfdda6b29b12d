# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit ARM Linux (Debian's arm64: an arm64 server, a
# Raspberry Pi 3 and later with a 64-bit system) with Debian's cross
# compiler (package g++-aarch64-linux-gnu). The binaries run on another
# machine through qemu-user: qemu-aarch64 -L /usr/aarch64-linux-gnu.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
# The architecture its Debian package is for.
set(DECIMAL_TOOLS_DEBIAN_ARCHITECTURE arm64)
set(cross_prefix aarch64-linux-gnu)
set(qemu_name qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
