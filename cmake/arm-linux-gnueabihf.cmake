# SPDX-License-Identifier: MIT
# Cross-builds for 32-bit ARM Linux with hardware floating point (Debian's
# armhf: ARMv7, as on a Raspberry Pi 2 and later) with Debian's cross
# compiler (package g++-arm-linux-gnueabihf). The binaries run on another
# machine through qemu-user: qemu-arm -L /usr/arm-linux-gnueabihf.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
# The architecture its Debian package is for.
set(DECIMAL_TOOLS_DEBIAN_ARCHITECTURE armhf)

set(cross_prefix arm-linux-gnueabihf)
set(CMAKE_CXX_COMPILER ${cross_prefix}-g++)

# Headers and libraries come from the cross sysroot only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${cross_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/${cross_prefix})
