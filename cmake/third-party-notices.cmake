# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Run with cmake -P after each link: writes to OUTPUT the notices that the
# licences of the code linked into PROGRAM (as its link MAP names it) ask a
# binary to carry: the Debian copyright file of each package that the TABLE
# marks "notice". A package that the table does not judge stops the build,
# so that a new toolchain cannot ship code nobody has looked at; so does
# one that asks, unless the package SHIPs the notices. No path, no time.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/dpkg.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/third-party.cmake)

# A failed run leaves no notices, so that the next build runs it again
# rather than package a stale file.
file(REMOVE "${OUTPUT}")
fib_report_licences("${TABLE}")

# What the link put in, by package.
fib_report_map("${MAP}")
fib_report_owners(owners ${fib_report_linked})
set(packages)
foreach(file package IN ZIP_LISTS fib_report_linked owners)
  if(package STREQUAL "-")
    message(FATAL_ERROR "${file} is linked into ${PROGRAM}, and no Debian package "
      "owns it: its licence is unknown, so no notice can be written for it.")
  endif()
  list(APPEND packages "${package}")
  string(APPEND from_${package} "\n  ${file}")
endforeach()
list(REMOVE_DUPLICATES packages)

# Each package's verdict, from the table: notice, none or unknown.
foreach(package IN LISTS packages)
  fib_report_row(row "${package}")
  list(APPEND verdict_is_${fib_report_verdict_${row}} "${package}")
endforeach()
set(noticed ${verdict_is_notice})
if(verdict_is_)
  string(REPLACE ";" ", " unknown "${verdict_is_}")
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

# A header for each package, what came from it, then its copyright file.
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
  string(APPEND text "\n\n${rule}\n${package}\n\nLinked into ${PROGRAM} from it:${from_${package}}\n\n"
    "Its copyright file, ${copyright}:\n${rule}\n\n${notice}")
endforeach()
string(REPLACE "\r\n" "\n" text "${text}")
if(SHIPPED) # in the ZIP, beside the other text files, with Windows' line ends
  string(REPLACE "\n" "\r\n" text "${text}")
endif()
file(WRITE "${OUTPUT}.new" "${text}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
