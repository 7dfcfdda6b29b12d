# SPDX-License-Identifier: MIT
# Reads tools/table.txt, the one list of the tools and their facts. Gives
# DECIMAL_TOOLS, the tools in the table's order; tool_<name>_<column> for
# every row and column; tool_<name>_see_also, the roff lines that name the
# other tools in a manual page's SEE ALSO; the interface library tool_table,
# whose include folder holds tool_table.h, the rows as C++ (made from
# tests/support/tool_table.h.in) for the tests, the fuzz targets and the
# benchmarks; and for each tool the interface library tool_row_<name>,
# whose include folder holds the tool_row.h that its main reads: the
# tool's own long_cap.
set(tool_table_file ${PROJECT_SOURCE_DIR}/tools/table.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tool_table_file})
set(tool_table_columns tool input output windowed console reads_stdin integers partial example long_cap)
set(tool_table_flags windowed console reads_stdin integers partial)
set(tool_table_numbers long_cap)

file(STRINGS ${tool_table_file} table_lines REGEX "^[^#]")
set(DECIMAL_TOOLS "")
set(tool_table_rows "")
foreach(line IN LISTS table_lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "")
        continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(LENGTH fields count)
    list(LENGTH tool_table_columns wanted)
    if(NOT count EQUAL wanted)
        message(FATAL_ERROR "tools/table.txt: \"${line}\" has ${count} columns, not ${wanted}")
    endif()
    list(GET fields 0 name)
    if(NOT name MATCHES "^[a-z][a-z0-9_]*$")
        message(FATAL_ERROR "tools/table.txt: \"${name}\" is no tool name (a-z, 0-9 and _)")
    endif()
    if(name IN_LIST DECIMAL_TOOLS)
        message(FATAL_ERROR "tools/table.txt: ${name} has two rows")
    endif()
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/tools/${name}/main.cpp)
        message(FATAL_ERROR "tools/table.txt: ${name} has no tools/${name}/main.cpp")
    endif()
    set(row "    {.name = \"${name}\"")
    foreach(column IN LISTS tool_table_columns)
        list(POP_FRONT fields value)
        if(column IN_LIST tool_table_flags)
            if(NOT value MATCHES "^(yes|no)$")
                message(FATAL_ERROR "tools/table.txt: ${name}'s ${column} is \"${value}\", not yes or no")
            endif()
            if(value STREQUAL "yes")
                set(value true)
            else()
                set(value false)
            endif()
            string(APPEND row ", .${column} = ${value}")
        elseif(column IN_LIST tool_table_numbers)
            if(NOT value MATCHES "^[1-9][0-9]*$")
                message(FATAL_ERROR "tools/table.txt: ${name}'s ${column} is \"${value}\", not a count")
            endif()
            string(APPEND row ", .${column} = ${value}")
        elseif(NOT column STREQUAL "tool")
            string(APPEND row ", .${column} = \"${value}\"")
        endif()
        set(tool_${name}_${column} ${value})
    endforeach()
    list(APPEND DECIMAL_TOOLS ${name})
    string(APPEND tool_table_rows "${row}},\n")
endforeach()
if(DECIMAL_TOOLS STREQUAL "")
    message(FATAL_ERROR "tools/table.txt has no tool")
endif()

configure_file(${PROJECT_SOURCE_DIR}/tests/support/tool_table.h.in
               ${PROJECT_BINARY_DIR}/tool_table/tool_table.h @ONLY)
add_library(tool_table INTERFACE)
target_include_directories(tool_table INTERFACE ${PROJECT_BINARY_DIR}/tool_table)

# SEE ALSO names the other tools in the order of their names.
set(tools_by_name ${DECIMAL_TOOLS})
list(SORT tools_by_name)
foreach(tool IN LISTS DECIMAL_TOOLS)
    set(others ${tools_by_name})
    list(REMOVE_ITEM others ${tool})
    list(TRANSFORM others PREPEND ".BR ")
    list(TRANSFORM others APPEND " (1)")
    list(JOIN others ",\n" tool_${tool}_see_also)

    set(tool_long_cap ${tool_${tool}_long_cap})
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/tool_table/${tool}/tool_row.h @ONLY CONTENT [=[
// Made by CMake from @tool@'s row of tools/table.txt: edit the table, not
// this file.
#pragma once

#include <cstdint>

// The elements each long number of the tool has room for.
inline constexpr std::int32_t long_cap = @tool_long_cap@;
]=])
    add_library(tool_row_${tool} INTERFACE)
    target_include_directories(tool_row_${tool} INTERFACE ${PROJECT_BINARY_DIR}/tool_table/${tool})
endforeach()
