# SPDX-License-Identifier: MIT
# Cross-builds for 32-bit ARM Linux with hardware floating point (Debian's
# armhf: ARMv7, as on a Raspberry Pi 2 and later) with Debian's cross
# compiler (package g++-arm-linux-gnueabihf). The binaries run on another
# machine through qemu-user: qemu-arm -L /usr/arm-linux-gnueabihf.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
# The architecture its Debian package is for.
set(DECIMAL_TOOLS_DEBIAN_ARCHITECTURE armhf)
set(cross_prefix arm-linux-gnueabihf)
set(qemu_name qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
