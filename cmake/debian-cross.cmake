# SPDX-License-Identifier: MIT
# What every cross build with a Debian cross compiler shares, included by
# its toolchain file once that has set cross_prefix (the GNU triplet),
# CMAKE_SYSTEM_PROCESSOR, DECIMAL_TOOLS_DEBIAN_ARCHITECTURE and qemu_name
# (the qemu-user program that runs its binaries here).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${cross_prefix}-g++)

# Headers and libraries come from the cross sysroot only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${cross_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu_name} -L /usr/${cross_prefix})
