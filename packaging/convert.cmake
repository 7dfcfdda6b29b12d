# SPDX-License-Identifier: MIT
# Turns a text file into what is installed: FORMAT gzip compresses it as
# Debian wants (best compression, no name or time stamp in the header);
# FORMAT text renders a manual page as plain text with CR LF line ends and
# no word hyphenated; FORMAT crlf gives a text file CR LF line ends.
# Usage: cmake -DFORMAT=gzip|text|crlf -DIN=in -DOUT=out [-DGZIP=gzip] [-DGROFF=groff] -P convert.cmake
if(FORMAT STREQUAL "gzip")
    execute_process(COMMAND ${GZIP} -9 -n -c INPUT_FILE ${IN} OUTPUT_FILE ${OUT}
                    COMMAND_ERROR_IS_FATAL ANY)
elseif(FORMAT STREQUAL "text")
    # Plain ASCII: no bold, underline or overstrike sequences, and no word
    # split at a line end: no hyphenation (HY=0), and no break after the
    # hyphen inside a word such as "Ctrl-Z" (the prelude takes that right
    # from the hyphen).
    set(prelude ${OUT}.prelude)
    file(WRITE ${prelude} ".cflags 0 -\n")
    execute_process(COMMAND ${GROFF} -man -Tascii -rcR=1 -rHY=0 -P-cbou ${prelude} ${IN} OUTPUT_VARIABLE text
                    COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${prelude})
    string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${OUT} "${text}")
elseif(FORMAT STREQUAL "crlf")
    file(READ ${IN} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${OUT} "${text}")
else()
    message(FATAL_ERROR "FORMAT must be gzip, text or crlf, not \"${FORMAT}\"")
endif()
