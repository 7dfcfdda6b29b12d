# SPDX-License-Identifier: MIT
# 32-bit x86 Linux on this machine, built as the .exe files are built: GCC
# with -m32 -march=i686 (no SSE2 assumed), the i386 libraries from Debian's
# multiarch (libc6-dev-i386, lib32stdc++-12-dev, libgmp-dev:i386,
# libgtest-dev:i386). The programs run here natively.
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_FLAGS_INIT "-m32 -march=i686")
set(CMAKE_C_FLAGS_INIT "-m32 -march=i686")
# The compiler's runtime linked in, as in the .exe files: no libgcc_s to load
# at every start.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -static-libgcc")
# Headers and libraries of the i386 architecture.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
