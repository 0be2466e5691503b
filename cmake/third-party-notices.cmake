# SPDX-License-Identifier: MIT
#
# Run with cmake -P after the link: reads the linker's map to find what it
# put into the program that is not the project's own, finds the Debian
# package of each file, and writes the notices that those packages'
# licences ask a binary to carry: the header below, then the package's
# Debian copyright file, verbatim. Which packages ask is decided in one
# table; a package that brings code and is not in it stops the build, so
# that a new toolchain cannot ship code nobody has looked at.
#
#   MAP      the link map (GNU ld's -Map), its names relative to BUILD_DIR
#   BUILD_DIR  where the linker ran; files under it are the project's own
#   TABLE    cmake/third-party-licences.txt
#   PROGRAM  the program's name, for the header
#   OUTPUT   the notices file to write
#   NEWLINE  CRLF or LF, the line ends of OUTPUT
#   SHIPPED  false when OUTPUT does not go into the package: then a package
#            that asks for a notice stops the build instead
#
# The output holds no path of the build tree and no time: the same
# toolchain gives the same bytes.

cmake_minimum_required(VERSION 3.19)

foreach(variable MAP BUILD_DIR TABLE PROGRAM OUTPUT NEWLINE SHIPPED)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "third-party-notices.cmake: -D ${variable}=... is missing")
  endif()
endforeach()
# A failed run leaves no notices behind, so that the next build runs it
# again rather than package a stale file.
file(REMOVE "${OUTPUT}")

# The table: package, verdict ("notice" or "none"), reason.
file(STRINGS "${TABLE}" rows REGEX "^[^#]")
set(known)
foreach(row IN LISTS rows)
  if(NOT row MATCHES "^([^ ]+) (notice|none) [^ ]")
    message(FATAL_ERROR "${TABLE}: not \"package notice|none reason\": ${row}")
  endif()
  list(APPEND known "${CMAKE_MATCH_1}")
  set(verdict_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()

# What the linker put in. An archive member is named "archive(member)"
# in the list of members it included. An object file owns the input
# sections that the map lists ("section address size file", the file on
# a line of its own after a long section name); the LOAD lines cannot be
# used, as ld leaves them out when a script is added with INSERT, as the
# optimised Windows link does. Archives, shared libraries and linker
# scripts own no input sections: they bring nothing, or nothing into the
# file.
file(READ "${MAP}" map)
set(members)
# The list runs from its heading to the next blank line.
if(map MATCHES "(^|\n)Archive member included[^\n]*\n\n(([^\n]+\n)*)")
  string(REGEX MATCHALL "(^|\n)[^ \n(][^(\n]*\\([^)\n]*\\)" members "${CMAKE_MATCH_2}")
endif()
set(section "\n *([^ \n*][^ \n]* +)?0x[0-9a-f]+ +0x[0-9a-f]+ +")
string(REGEX MATCHALL "${section}[^ \n][^\n]*" owners "${map}")
set(linked)
foreach(entry IN LISTS members owners)
  string(REGEX REPLACE "^(${section}|\n)" "" entry "${entry}")
  # Statements of the linker's script, not files ("LONG 0x0", "load
  # address 0x..."), and the sections that ld makes itself.
  if(entry MATCHES "^[A-Z]+ 0x|^load address |^dll stuff$|^linker stubs$")
    continue()
  endif()
  list(APPEND linked "${entry}")
endforeach()
list(REMOVE_DUPLICATES linked)

# Each file by its real path; the project's own files are left out.
file(REAL_PATH "${BUILD_DIR}" build_dir)
set(files)
foreach(entry IN LISTS linked)
  set(member "")
  if(entry MATCHES "^(.*)\\(([^()]*)\\)$")
    set(path "${CMAKE_MATCH_1}")
    set(member "${CMAKE_MATCH_2}")
  else()
    set(path "${entry}")
  endif()
  file(REAL_PATH "${path}" real BASE_DIRECTORY "${build_dir}")
  if(NOT EXISTS "${real}")
    message(FATAL_ERROR "The link map names ${path}, which is not there")
  endif()
  string(FIND "${real}/" "${build_dir}/" at)
  if(at EQUAL 0)
    continue()
  endif()
  list(APPEND files "${real}")
  if(member STREQUAL "")
    set(what "${real}")
  else()
    set(what "${real}(${member})")
  endif()
  string(MD5 key "${real}")
  list(APPEND linked_${key} "${what}")
endforeach()
list(REMOVE_DUPLICATES files)

# Their packages, in one dpkg-query call. dpkg knows a file by the path
# its package installs it at, which may go through a symbolic link of
# the root such as /lib -> usr/lib: each file is asked for by its real
# path and by every such alias.
file(GLOB roots LIST_DIRECTORIES true /*)
set(aliases)
foreach(root IN LISTS roots)
  if(IS_SYMLINK "${root}" AND IS_DIRECTORY "${root}")
    file(REAL_PATH "${root}" target)
    list(APPEND aliases "${root}=${target}")
  endif()
endforeach()
set(patterns)
foreach(real IN LISTS files)
  string(MD5 key "${real}")
  set(candidates "${real}")
  foreach(alias IN LISTS aliases)
    string(REGEX MATCH "^([^=]*)=(.*)$" alias "${alias}")
    string(FIND "${real}" "${CMAKE_MATCH_2}/" at)
    if(at EQUAL 0)
      string(LENGTH "${CMAKE_MATCH_2}" length)
      string(SUBSTRING "${real}" ${length} -1 rest)
      list(APPEND candidates "${CMAKE_MATCH_1}${rest}")
    endif()
  endforeach()
  foreach(candidate IN LISTS candidates)
    string(MD5 candidate_key "${candidate}")
    set(file_of_${candidate_key} "${key}")
  endforeach()
  list(APPEND patterns ${candidates})
endforeach()

set(packages)
if(patterns)
  find_program(DPKG_QUERY dpkg-query)
  if(NOT DPKG_QUERY)
    message(FATAL_ERROR "dpkg-query not found: the notices name the Debian packages that the linked files come from")
  endif()
  # Status 1 means that some path (an alias) is not in any package.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C "${DPKG_QUERY}" --search ${patterns}
    OUTPUT_VARIABLE found ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status MATCHES "^[01]$")
    message(FATAL_ERROR "dpkg-query --search failed (${status}): ${errors}")
  endif()
  # Each line is "package[:arch][, package[:arch]...]: path"; a diverted
  # file adds lines "diversion by package from|to: path".
  string(REGEX MATCHALL "[^\n]+" lines "${found}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^diversion by " OR NOT line MATCHES "^([^ :,][^:,]*(:[^ ,:]+)?(, [^ :,]+(:[^ ,:]+)?)*): (/.*)$")
      continue()
    endif()
    set(path "${CMAKE_MATCH_5}")
    string(REGEX REPLACE ":[^ ,]+" "" owners "${CMAKE_MATCH_1}")
    string(REPLACE ", " ";" owners "${owners}")
    string(MD5 candidate_key "${path}")
    set(key "${file_of_${candidate_key}}")
    if(NOT key STREQUAL "")
      list(APPEND owners_${key} ${owners})
      list(APPEND packages ${owners})
    endif()
  endforeach()
endif()
foreach(real IN LISTS files)
  string(MD5 key "${real}")
  if(NOT owners_${key})
    message(FATAL_ERROR
      "${real} is linked into ${PROGRAM}, and no Debian package owns it: "
      "its licence is unknown, so no notice can be written for it.")
  endif()
  list(REMOVE_DUPLICATES owners_${key})
  foreach(package IN LISTS owners_${key})
    list(APPEND from_${package} ${linked_${key}})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES packages)
list(SORT packages)

# Each package's verdict, from the table.
set(unknown)
set(noticed)
foreach(package IN LISTS packages)
  if(NOT package IN_LIST known)
    list(APPEND unknown "${package}")
  elseif(verdict_${package} STREQUAL "notice")
    list(APPEND noticed "${package}")
  endif()
endforeach()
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
