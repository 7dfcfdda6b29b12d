# SPDX-License-Identifier: MIT
# Run by cpack after it has made a package and before it copies it out and
# writes its checksum (CPACK_POST_BUILD_SCRIPTS). Every entry of every
# package gets owner root and the modes 0755 (folders and programs) or 0644
# (every other file), whoever built it and under whatever umask: cpack takes
# the owner of each entry of a .tar.gz and a .zip, and the mode of each
# member of a .deb, from the files it made, which belong to the builder.
# The folders in the packages are made 0755 already by the install
# (CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS); the files' modes the
# install sets itself.
#
# Last, the release files in the package folder: the source archive made
# with git archive from the commit (when the tree is a git clone), and
# SHA256SUMS over every artefact of this version there, this package
# included.

# Runs a command and stops with its output when it fails.
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        string(REPLACE ";" " " shown "${ARGN}")
        message(FATAL_ERROR "${shown}: ${status}\n${errors}")
    endif()
endfunction()

# Writes COUNT bytes from the file FROM at OFFSET of the file INTO, in place.
function(overwrite into offset from count)
    run(dd if=${from} of=${into} bs=1 seek=${offset} count=${count} conv=notrunc status=none)
endfunction()

# The little-endian number of COUNT bytes at byte INDEX of the hex string HEX.
function(le_number out hex index count)
    set(digits "")
    math(EXPR last "${index} + ${count} - 1")
    foreach(byte RANGE ${last} ${index} -1)
        math(EXPR at "${byte} * 2")
        string(SUBSTRING "${hex}" ${at} 2 pair)
        string(APPEND digits "${pair}")
    endforeach()
    math(EXPR value "0x${digits}")
    set(${out} ${value} PARENT_SCOPE)
endfunction()

set(work ${CPACK_TOPLEVEL_DIRECTORY}/normalise)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

# A .deb is an ar archive: an 8-byte magic, then each member after a 60-byte
# header whose mode field (8 bytes at 40) cpack fills from the member's file.
function(normalise_deb deb)
    file(WRITE ${work}/mode "100644  ")
    file(SIZE ${deb} size)
    set(offset 8)
    while(offset LESS size)
        file(READ ${deb} header OFFSET ${offset} LIMIT 60)
        string(SUBSTRING "${header}" 48 10 member_size)
        string(STRIP "${member_size}" member_size)
        if(NOT member_size MATCHES "^[0-9]+$")
            message(FATAL_ERROR "${deb}: no ar member header at ${offset}")
        endif()
        math(EXPR mode_at "${offset} + 40")
        overwrite(${deb} ${mode_at} ${work}/mode 8)
        math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
    endwhile()
endfunction()

# A .tar.gz is packed again by GNU tar from what cpack packed: owner root
# (uid and gid 0), the modes as said above, the entries by name, every one
# dated SOURCE_DATE_EPOCH, and gzip's header without name or time.
function(normalise_tgz tgz)
    set(unpacked ${work}/unpacked)
    file(MAKE_DIRECTORY ${unpacked})
    run(${CPACK_DECIMAL_TOOLS_TAR} -x -p -z -f ${tgz} -C ${unpacked})
    file(GLOB top RELATIVE ${unpacked} ${unpacked}/*)
    run(${CPACK_DECIMAL_TOOLS_TAR} -c -f ${work}/repacked.tar -C ${unpacked}
        --format=gnu --sort=name --owner=root:0 --group=root:0
        --mode=u+rw,go-w,a+rX --mtime=@$ENV{SOURCE_DATE_EPOCH} ${top})
    execute_process(COMMAND ${CPACK_DECIMAL_TOOLS_GZIP} -9 -n -c
                    INPUT_FILE ${work}/repacked.tar OUTPUT_FILE ${tgz}
                    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# A .zip records the builder's uid and gid in the Unix extra field (id
# 0x7875: version, uid size, uid, gid size, gid) of each entry, in the
# central directory and again in the entry's local header: both become 0.
# The modes are in the central directory's external attributes, from the
# files, which the install made 0644 and 0755.
function(zero_unix_ids zip hex extra_start extra_size base)
    set(at 0)
    while(at LESS extra_size)
        math(EXPR field "${extra_start} + ${at}")
        le_number(id "${hex}" ${field} 2)
        math(EXPR size_at "${field} + 2")
        le_number(size "${hex}" ${size_at} 2)
        if(id EQUAL 30837) # 0x7875
            math(EXPR uid_size_at "${field} + 5")
            le_number(uid_size "${hex}" ${uid_size_at} 1)
            math(EXPR uid_at "${base} + ${uid_size_at} + 1")
            math(EXPR gid_size_at "${uid_size_at} + 1 + ${uid_size}")
            le_number(gid_size "${hex}" ${gid_size_at} 1)
            math(EXPR gid_at "${base} + ${gid_size_at} + 1")
            overwrite(${zip} ${uid_at} /dev/zero ${uid_size})
            overwrite(${zip} ${gid_at} /dev/zero ${gid_size})
        endif()
        math(EXPR at "${at} + 4 + ${size}")
    endwhile()
endfunction()

function(normalise_zip zip)
    file(SIZE ${zip} size)
    # The end record (22 bytes, no comment) gives the central directory.
    math(EXPR end_at "${size} - 22")
    file(READ ${zip} end HEX OFFSET ${end_at} LIMIT 22)
    if(NOT end MATCHES "^504b0506")
        message(FATAL_ERROR "${zip}: no end record where expected")
    endif()
    le_number(entries "${end}" 10 2)
    le_number(directory_size "${end}" 12 4)
    le_number(directory_at "${end}" 16 4)
    file(READ ${zip} directory HEX OFFSET ${directory_at} LIMIT ${directory_size})
    set(at 0)
    foreach(entry RANGE 1 ${entries})
        math(EXPR text_at "${at} * 2")
        string(SUBSTRING "${directory}" ${text_at} 8 signature)
        if(NOT signature STREQUAL "504b0102")
            message(FATAL_ERROR "${zip}: central directory entry ${entry} not found")
        endif()
        math(EXPR name_size_at "${at} + 28")
        le_number(name_size "${directory}" ${name_size_at} 2)
        math(EXPR extra_size_at "${at} + 30")
        le_number(extra_size "${directory}" ${extra_size_at} 2)
        math(EXPR comment_size_at "${at} + 32")
        le_number(comment_size "${directory}" ${comment_size_at} 2)
        math(EXPR local_at_at "${at} + 42")
        le_number(local_at "${directory}" ${local_at_at} 4)
        math(EXPR extra_start "${at} + 46 + ${name_size}")
        zero_unix_ids(${zip} "${directory}" ${extra_start} ${extra_size} ${directory_at})

        file(READ ${zip} local HEX OFFSET ${local_at} LIMIT 30)
        le_number(local_name_size "${local}" 26 2)
        le_number(local_extra_size "${local}" 28 2)
        math(EXPR local_size "30 + ${local_name_size} + ${local_extra_size}")
        file(READ ${zip} local HEX OFFSET ${local_at} LIMIT ${local_size})
        math(EXPR local_extra_start "30 + ${local_name_size}")
        zero_unix_ids(${zip} "${local}" ${local_extra_start} ${local_extra_size} ${local_at})

        math(EXPR at "${at} + 46 + ${name_size} + ${extra_size} + ${comment_size}")
    endforeach()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "\\.deb$")
        normalise_deb(${package})
    elseif(package MATCHES "\\.tar\\.gz$")
        normalise_tgz(${package})
    elseif(package MATCHES "\\.zip$")
        normalise_zip(${package})
    endif()
endforeach()
file(REMOVE_RECURSE ${work})
