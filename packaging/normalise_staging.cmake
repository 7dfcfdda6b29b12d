# SPDX-License-Identifier: MIT
# Run by cpack after it has installed what a package holds into its staging
# folder and before it packs it (CPACK_PRE_BUILD_SCRIPTS): every folder
# there becomes 0755, also those that cpack makes itself (usr/, usr/bin/ of
# the .deb), which take the builder's umask. The files' modes the install
# has set already: 0755 for the programs, 0644 for the rest.
file(GLOB_RECURSE folders LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
list(APPEND folders "${CPACK_TEMPORARY_DIRECTORY}")
foreach(folder IN LISTS folders)
    if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
        file(CHMOD "${folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
             GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
endforeach()
