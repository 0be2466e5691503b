# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Run with cmake -P after each link: records what built the program, one
# file a line, with the Debian package and version that owns it. The build
# record and the licence notices are written from this file, and from
# nothing else. The files are, as each tool says:
#   cmake       the CMake that configured the tree
#   build-tool  the program that ran the build (make, ninja)
#   tool        the compiler driver, each program that it runs (its -###
#               output, its linker) and the build's other tools (windres)
#   via         a link, owned by a package, on the way to any file below
#   link        each file that the link read, as the link map names it
#   linked      each object and archive member that the link put into the
#               program: path(member)
#   header      each header that the compile reads, as the compiler lists
#               it (-M) for the build's own flags
# Before them come the build type and the flags that reached the
# compiler and the linker. Files in the source and build trees are the
# project's own and are left out; a file that no package owns has "- -".
#
#   SETTINGS  the build tree's settings of this step; a variable given with
#             -D before it wins over its setting
#
# The file holds no path of the build's trees and no time, and does not
# depend on the generator but for the build tool's line.

cmake_minimum_required(VERSION 3.19)
include(${CMAKE_CURRENT_LIST_DIR}/dpkg.cmake)

macro(fib_report_setting name)
  if(NOT DEFINED ${name})
    set(${name} ${ARGN})
  endif()
endmacro()
include("${SETTINGS}")
# The flags of the build type, as the compiler gets them.
string(TOUPPER "${TYPE}" type)
set(flags)
set(flag_lines)
foreach(name CMAKE_CXX_FLAGS CMAKE_CXX_FLAGS_${type} CMAKE_EXE_LINKER_FLAGS CMAKE_EXE_LINKER_FLAGS_${type})
  fib_report_quote(value "${${name}}")
  list(APPEND flag_lines "flag ${name}=${value}")
  separate_arguments(words UNIX_COMMAND "${${name}}")
  list(APPEND flags ${words})
endforeach()
file(REMOVE "${OUTPUT}")

# fib_report_found(VARIABLE NAME): the program NAME, found on the PATH as
# the compiler finds it, if it is not a path already.
function(fib_report_found variable name)
  if(NOT IS_ABSOLUTE "${name}")
    string(MAKE_C_IDENTIFIER "fib_report_program_${name}" program)
    find_program(${program} "${name}" NO_CACHE)
    set(name "${${program}}")
  endif()
  set(${variable} "${name}" PARENT_SCOPE)
endfunction()

# The tools: the first word of each command that the compiler's -### shows
# for a compile and a link, its linker plugin, and the linker that collect2
# runs.
execute_process(COMMAND "${COMPILER}" ${flags} "-###" -x c++ /dev/null -o /dev/null
  ERROR_VARIABLE commands OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${COMPILER} -### fails: ${commands}")
endif()
execute_process(COMMAND "${COMPILER}" -print-prog-name=ld
  OUTPUT_VARIABLE linker OUTPUT_STRIP_TRAILING_WHITESPACE)
set(tools "${COMPILER}" ${TOOLS} "${linker}")
string(REGEX MATCHALL "(\n \"?|-plugin \"?)[^\" \n]+" programs "${commands}")
list(TRANSFORM programs REPLACE "^(\n \"?|-plugin \"?)" "")
list(APPEND tools ${programs})
set(found)
foreach(tool IN LISTS tools)
  fib_report_found(tool "${tool}")
  list(APPEND found "${tool}")
endforeach()

# The link map (GNU ld's -Map), its names relative to the build tree. It
# names the files that the link read on LOAD lines, in the list of archive
# members it took, and beside the input sections it placed; the members
# and the owners of sections are what the program holds. (With a script
# added by INSERT, ld leaves the LOAD lines out.)
file(READ "${MAP}" map)
set(members)
if(map MATCHES "(^|\n)Archive member included[^\n]*\n\n(([^\n]+\n)*)")
  string(REGEX MATCHALL "(^|\n)[^ \n(][^(\n]*\\([^)\n]*\\)" members "${CMAKE_MATCH_2}")
endif()
set(sections "${map}")
string(FIND "${map}" "\nLinker script and memory map\n" at)
if(at GREATER -1)
  string(SUBSTRING "${map}" ${at} -1 sections)
endif()
set(section "\n *([^ \n*][^ \n]* +)?0x[0-9a-f]+ +0x[0-9a-f]+ +")
string(REGEX MATCHALL "${section}[^ \n][^\n]*" owners "${sections}")
list(TRANSFORM members REPLACE "^\n" "")
list(TRANSFORM owners REPLACE "^${section}" "")
# Statements of the linker's script ("LONG 0x0", "load address 0x...")
# and the sections that ld makes itself are no files.
list(FILTER owners EXCLUDE REGEX "^[A-Z]+ 0x|^load address |^dll stuff$|^linker stubs$")
string(REGEX MATCHALL "(^|[ \t(\n])/[^ \t\n()]+" read "${map}")
list(TRANSFORM read REPLACE "^[ \t(\n]" "")

# The headers, as the compiler lists them for the build's flags and the
# program's own options; a space in a name is "\ ".
execute_process(COMMAND "${COMPILER}" ${flags} ${OPTIONS} -M -MT fib-report -x c++ "${SOURCE}"
  WORKING_DIRECTORY "${BUILD_DIR}" OUTPUT_VARIABLE headers ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${COMPILER} cannot list the headers of ${SOURCE}: ${errors}")
endif()
string(REPLACE "\\ " "\\040" headers "${headers}")
string(REGEX REPLACE "[ \t\r\n\\\\]+" ";" headers "${headers}")
list(FILTER headers INCLUDE REGEX "^/")
list(TRANSFORM headers REPLACE "\\\\040" " ")

# Each file once, by its real path, outside the trees of this build.
set(lines ${flag_lines})
set(links)
foreach(role IN ITEMS cmake build-tool tool link linked header via)
  set(files)
  if(role STREQUAL "cmake")
    set(files "${CMAKE}")
  elseif(role STREQUAL "build-tool")
    fib_report_found(files "${BUILD_TOOL}")
  elseif(role STREQUAL "tool")
    set(files ${found})
  elseif(role STREQUAL "via")
    set(files ${links})
  elseif(role STREQUAL "link")
    set(files ${read} ${members} ${owners})
    list(TRANSFORM files REPLACE "\\([^()]*\\)$" "")
  elseif(role STREQUAL "linked")
    set(files ${members} ${owners})
  else()
    set(files ${headers})
  endif()
  set(outside)
  foreach(file IN LISTS files)
    string(REGEX REPLACE "\\([^()]*\\)$" "" path "${file}")
    if(NOT IS_ABSOLUTE "${path}")
      set(path "${BUILD_DIR}/${path}")
    endif()
    if(path STREQUAL "" OR NOT EXISTS "${path}" OR IS_DIRECTORY "${path}"
        OR (role STREQUAL "via" AND NOT IS_SYMLINK "${path}"))
      continue()
    endif()
    # Links on the way to the file (/usr/bin/c++ -> g++ -> g++-12, say).
    set(link "${path}")
    while(IS_SYMLINK "${link}" AND NOT role MATCHES "^(via|build-tool)$")
      list(APPEND links "${link}")
      file(READ_SYMLINK "${link}" target)
      if(NOT IS_ABSOLUTE "${target}")
        get_filename_component(folder "${link}" DIRECTORY)
        set(target "${folder}/${target}")
      endif()
      set(link "${target}")
    endwhile()
    file(REAL_PATH "${path}" real)
    set(own FALSE)
    foreach(tree IN LISTS TREES)
      file(REAL_PATH "${tree}" tree)
      string(FIND "${real}/" "${tree}/" at)
      if(at EQUAL 0)
        set(own TRUE)
      endif()
    endforeach()
    if(NOT own)
      string(REGEX MATCH "\\([^()]*\\)$" member "${file}")
      list(APPEND outside "${path}${member}")
    endif()
  endforeach()
  if(outside)
    list(REMOVE_DUPLICATES outside)
    fib_report_owners(owned ${role} ${outside})
    if(role STREQUAL "via")
      list(FILTER owned EXCLUDE REGEX "^via - ")
    endif()
    list(REMOVE_DUPLICATES owned)
    list(SORT owned)
    list(APPEND lines ${owned})
  endif()
endforeach()
list(PREPEND lines "type ${TYPE}")
list(JOIN lines "\n" text)
file(WRITE "${OUTPUT}.new" "${text}\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
