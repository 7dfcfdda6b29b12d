# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit big-endian s390x Linux with Debian's cross compiler
# (package g++-s390x-linux-gnu). The binaries run on another machine through
# qemu-user: qemu-s390x -L /usr/s390x-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
# The architecture its Debian package is for.
set(DECIMAL_TOOLS_DEBIAN_ARCHITECTURE s390x)

set(cross_prefix s390x-linux-gnu)
set(CMAKE_CXX_COMPILER ${cross_prefix}-g++)

# Headers and libraries come from the cross sysroot only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${cross_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR} -L /usr/${cross_prefix})
