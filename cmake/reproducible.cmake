# SPDX-License-Identifier: MIT
# Builds that give the same bytes wherever the tree lies and whenever it is
# built.
#
# The compiler writes source paths into the programs (the file names of the
# failure places, the debug information): they are written relative to the
# source tree, "./tools/bigpow/main.cpp", so no build path is left in any
# binary. These are the maps for macros and debug information only, not
# -ffile-prefix-map, which would also rewrite the paths in coverage notes.
# A place code hashes only a file's folder and name, so the maps do not
# change it.
add_compile_options(
    -fmacro-prefix-map=${PROJECT_SOURCE_DIR}=.
    -fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.)

# The moment every dated artefact carries (the package archives, the time
# stamp in the Windows programs' headers): SOURCE_DATE_EPOCH when the caller
# sets it, or else the time of the last commit, or else, in a tree without
# git, the commit's time that a source archive recorded in
# cmake/commit-time.cmake, or else midnight UTC of the day CHANGELOG.md
# dates the release.
set(DECIMAL_TOOLS_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(DECIMAL_TOOLS_SOURCE_DATE_EPOCH STREQUAL "")
    find_package(Git QUIET)
    if(GIT_FOUND)
        # Only when the source tree is the top of its own clone, not a
        # folder inside someone else's repository.
        execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-prefix
                        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                        OUTPUT_VARIABLE prefix OUTPUT_STRIP_TRAILING_WHITESPACE
                        RESULT_VARIABLE git_status ERROR_QUIET)
        if(git_status EQUAL 0 AND prefix STREQUAL "")
            execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                            OUTPUT_VARIABLE DECIMAL_TOOLS_SOURCE_DATE_EPOCH
                            OUTPUT_STRIP_TRAILING_WHITESPACE
                            RESULT_VARIABLE git_status ERROR_QUIET)
            if(NOT git_status EQUAL 0)
                set(DECIMAL_TOOLS_SOURCE_DATE_EPOCH "")
            endif()
            # A new commit or checkout configures the build again, so that
            # the date follows the commit.
            execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                            OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            if(EXISTS "${git_dir}/logs/HEAD")
                set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/logs/HEAD")
            endif()
        endif()
    endif()
endif()
if(DECIMAL_TOOLS_SOURCE_DATE_EPOCH STREQUAL "")
    include(${CMAKE_CURRENT_LIST_DIR}/commit-time.cmake)
    if(DECIMAL_TOOLS_COMMIT_TIME MATCHES "^[0-9]+$")
        set(DECIMAL_TOOLS_SOURCE_DATE_EPOCH ${DECIMAL_TOOLS_COMMIT_TIME})
    endif()
endif()
if(DECIMAL_TOOLS_SOURCE_DATE_EPOCH STREQUAL "")
    file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md heading REGEX "^## " LIMIT_COUNT 1)
    if(NOT heading MATCHES "\\(([0-9]+)-([0-9]+)-([0-9]+)\\)$")
        message(FATAL_ERROR "CHANGELOG.md's first heading has no date: \"${heading}\"")
    endif()
    # Days since 1970-01-01 of the civil date (the year taken from March).
    math(EXPR y "${CMAKE_MATCH_1}")
    math(EXPR m "${CMAKE_MATCH_2} + 0")
    math(EXPR d "${CMAKE_MATCH_3} + 0")
    if(m LESS_EQUAL 2)
        math(EXPR y "${y} - 1")
        math(EXPR m "${m} + 9")
    else()
        math(EXPR m "${m} - 3")
    endif()
    math(EXPR days "365 * ${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + (153 * ${m} + 2) / 5 + ${d} - 1 - 719468")
    math(EXPR DECIMAL_TOOLS_SOURCE_DATE_EPOCH "${days} * 86400")
endif()
if(NOT DECIMAL_TOOLS_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a count of seconds, not \"${DECIMAL_TOOLS_SOURCE_DATE_EPOCH}\"")
endif()

# The mingw-w64 linker stamps each program with SOURCE_DATE_EPOCH, when it
# is set, instead of the time of the link.
if(WIN32)
    set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${DECIMAL_TOOLS_SOURCE_DATE_EPOCH})
endif()
