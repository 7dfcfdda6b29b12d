# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit ARM Linux (Debian's arm64: an arm64 server, a
# Raspberry Pi 3 and later with a 64-bit system) with Debian's cross
# compiler (package g++-aarch64-linux-gnu). The binaries run on another
# machine through qemu-user: qemu-aarch64 -L /usr/aarch64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
# The architecture its Debian package is for.
set(DECIMAL_TOOLS_DEBIAN_ARCHITECTURE arm64)

set(cross_prefix aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER ${cross_prefix}-g++)

# Headers and libraries come from the cross sysroot only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${cross_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${cross_prefix})
