# SPDX-License-Identifier: MIT
# Run by cpack after normalise.cmake, for each package it makes: puts the
# release's other files beside the packages in the package folder.
#
# - decimal-tools-VERSION.tar.gz, the source archive: git archive of the
#   commit the tree is at, in one folder decimal-tools-VERSION/, with the
#   commit's time filled into cmake/commit-time.cmake (export-subst), so that
#   a build of the unpacked archive dates its packages as a build of the
#   clone does. Files 0644, programs and folders 0755, owner root, gzip's
#   header without name or time. Made only where the tree is the top of a
#   git clone; a tree without git makes none.
# - SHA256SUMS: the SHA-256 of every artefact of this version in the package
#   folder (the packages, the source archive), this package included, one
#   line "<hash>  <name>" a file in the order of the names, as sha256sum -c
#   reads it.

set(version ${CPACK_PACKAGE_VERSION})
set(name ${CPACK_PACKAGE_NAME})
set(out ${CPACK_PACKAGE_DIRECTORY})
set(source ${CPACK_DECIMAL_TOOLS_SOURCE_DIR})

set(git_status 1)
if(CPACK_DECIMAL_TOOLS_GIT)
    execute_process(COMMAND ${CPACK_DECIMAL_TOOLS_GIT} rev-parse --show-prefix
                    WORKING_DIRECTORY ${source}
                    OUTPUT_VARIABLE prefix OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE git_status ERROR_QUIET)
endif()
if(git_status EQUAL 0 AND prefix STREQUAL "")
    set(archive ${out}/${name}-${version}.tar.gz)
    set(tar ${CPACK_TOPLEVEL_DIRECTORY}/${name}-${version}.tar)
    execute_process(COMMAND ${CPACK_DECIMAL_TOOLS_GIT} -c tar.umask=022 archive --format=tar
                            --prefix=${name}-${version}/ -o ${tar} HEAD
                    WORKING_DIRECTORY ${source}
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CPACK_DECIMAL_TOOLS_GZIP} -9 -n -c
                    INPUT_FILE ${tar} OUTPUT_FILE ${archive}
                    COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${tar})
    message(STATUS "Source archive: ${archive}")
endif()

# The artefacts already in the package folder, and this package, whose copy
# there cpack makes next.
file(GLOB artefacts
     ${out}/${name}_${version}_*.deb
     ${out}/${name}-${version}-*.tar.gz
     ${out}/${name}-${version}-*.zip
     ${out}/${name}-${version}.tar.gz)
set(sums "")
foreach(file IN LISTS artefacts CPACK_PACKAGE_FILES)
    get_filename_component(file_name ${file} NAME)
    set(path_of_${file_name} ${file})
    list(APPEND sums ${file_name})
endforeach()
list(REMOVE_DUPLICATES sums)
list(SORT sums)
set(text "")
foreach(file_name IN LISTS sums)
    # The package made now, not an older copy of it in the folder: its
    # path was set last.
    file(SHA256 ${path_of_${file_name}} hash)
    string(APPEND text "${hash}  ${file_name}\n")
endforeach()
file(WRITE ${out}/SHA256SUMS "${text}")
