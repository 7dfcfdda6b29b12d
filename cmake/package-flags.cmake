# SPDX-License-Identifier: MIT
# The package build's flags (DECIMAL_TOOLS_HARDENING, set by the package
# presets): optimised and hardened as Debian builds its own programs, and
# the packager's flags after ours, so that theirs win. The presets put the
# environment's CPPFLAGS and CXXFLAGS in CMAKE_CXX_FLAGS and its LDFLAGS in
# CMAKE_EXE_LINKER_FLAGS; here our own go in front of them:
#
#   -O3 -DNDEBUG (the build type's flags, which CMake would otherwise put
#   after CMAKE_CXX_FLAGS), -D_FORTIFY_SOURCE=2 unless the packager's flags
#   define or undefine _FORTIFY_SOURCE themselves (no redefinition),
#   -fstack-protector-strong -Wformat -Werror=format-security; then the
#   packager's flags. Linking: -Wl,-z,relro -Wl,-z,now, then LDFLAGS.
#
# So CXXFLAGS="-O1 -g" builds with -O1 and debug information, and
# CPPFLAGS=-D_FORTIFY_SOURCE=3 with that level, without a warning.
if(NOT DECIMAL_TOOLS_HARDENING)
    return()
endif()
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
set(packager_flags "${CMAKE_CXX_FLAGS}")
set(own_flags "${CMAKE_CXX_FLAGS_${build_type}}")
if(NOT packager_flags MATCHES "_FORTIFY_SOURCE")
    string(APPEND own_flags " -D_FORTIFY_SOURCE=2")
endif()
string(APPEND own_flags " -fstack-protector-strong -Wformat -Werror=format-security")
string(REGEX REPLACE "  +" " " CMAKE_CXX_FLAGS "${own_flags} ${packager_flags}")
string(STRIP "${CMAKE_CXX_FLAGS}" CMAKE_CXX_FLAGS)
set(CMAKE_CXX_FLAGS_${build_type} "")
string(STRIP "-Wl,-z,relro -Wl,-z,now ${CMAKE_EXE_LINKER_FLAGS}" CMAKE_EXE_LINKER_FLAGS)
unset(build_type)
unset(packager_flags)
unset(own_flags)
