# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Run with cmake -P after provenance.cmake: writes to OUTPUT, with NEWLINE
# (CRLF or LF) line ends, the notices that the licences of the code linked
# into PROGRAM ask a binary to carry. The PROVENANCE names each object and
# archive member that the link put in, with its Debian package; the TABLE
# (third-party-licences.txt) says which package asks, and its notice is its
# Debian copyright file, verbatim. A package missing from the table stops
# the build, so that a new toolchain cannot ship code nobody has looked at;
# so does one that asks, when the package does not SHIP the notices. The
# output holds no path and no time.

cmake_minimum_required(VERSION 3.19)

# A failed run leaves no notices behind, so that the next build runs it
# again rather than package a stale file.
file(REMOVE "${OUTPUT}")

# The table: package, verdict ("notice" or "none"), licence, reason.
file(STRINGS "${TABLE}" rows REGEX "^[^#]")
foreach(row IN LISTS rows)
  if(NOT row MATCHES "^([^ ]+) (notice|none) [^ :][^:]*: [^ ]")
    message(FATAL_ERROR "${TABLE}: not \"package notice|none licence: reason\": ${row}")
  endif()
  set(verdict_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()

# What the link put in, by package: "linked PACKAGE VERSION PATH".
file(STRINGS "${PROVENANCE}" linked REGEX "^linked ")
set(packages)
foreach(line IN LISTS linked)
  string(REGEX MATCH "^linked ([^ ]+) [^ ]+ (.+)$" line "${line}")
  if(CMAKE_MATCH_1 STREQUAL "-")
    message(FATAL_ERROR "${CMAKE_MATCH_2} is linked into ${PROGRAM}, and no Debian package owns it: "
      "its licence is unknown, so no notice can be written for it.")
  endif()
  list(APPEND packages "${CMAKE_MATCH_1}")
  list(APPEND from_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()
list(REMOVE_DUPLICATES packages)
list(SORT packages)

# Each package's verdict, from the table.
foreach(package IN LISTS packages)
  list(APPEND verdict_is_${verdict_${package}} "${package}")
endforeach()
set(unknown ${verdict_is_})
set(noticed ${verdict_is_notice})
if(unknown)
  string(REPLACE ";" ", " unknown "${unknown}")
  message(FATAL_ERROR
    "${PROGRAM} links code from ${unknown}, not in ${TABLE}. Read the "
    "package's /usr/share/doc/<package>/copyright and add a line that says "
    "whether its licence asks for its notice in a binary, and why.")
endif()
if(noticed AND NOT SHIPPED)
  string(REPLACE ";" ", " noticed "${noticed}")
  message(FATAL_ERROR
    "${PROGRAM} links code from ${noticed}, whose licence asks for its "
    "notice in the binary's package, and this package ships no notices: "
    "install the notices file with it.")
endif()

# The notices: a header for each package, what came from it, then its
# copyright file.
set(rule "========================================================================")
if(noticed)
  set(text "${PROGRAM} contains code from the packages below, whose licences ask that
their notices go with it. Each notice is the package's Debian copyright
file, as the Debian package of the toolchain ships it.\n")
else()
  set(text "${PROGRAM} contains no code whose licence asks for a notice.\n")
endif()
foreach(package IN LISTS noticed)
  set(copyright "/usr/share/doc/${package}/copyright")
  if(NOT EXISTS "${copyright}")
    message(FATAL_ERROR "${package} asks for its notice, and ${copyright} is not there")
  endif()
  file(READ "${copyright}" notice)
  list(REMOVE_DUPLICATES from_${package})
  list(SORT from_${package})
  string(REPLACE ";" "\n  " from "${from_${package}}")
  string(APPEND text "\n\n${rule}\n${package}\n\nLinked into ${PROGRAM} from it:\n  ${from}\n\n"
    "Its copyright file, ${copyright}:\n${rule}\n\n${notice}")
endforeach()
string(REPLACE "\r\n" "\n" text "${text}")
if(NEWLINE STREQUAL "CRLF")
  string(REPLACE "\n" "\r\n" text "${text}")
elseif(NOT NEWLINE STREQUAL "LF")
  message(FATAL_ERROR "NEWLINE is CRLF or LF, not ${NEWLINE}")
endif()
file(WRITE "${OUTPUT}.new" "${text}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
