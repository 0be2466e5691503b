# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Run with cmake -P after each link, with -D SETTINGS=<the build tree's
# settings of this step>; a variable given with -D wins over its setting.
# Writes what built the program to OUTPUT: the build type and flags, then
# a file a line, "ROLE PACKAGE VERSION PATH" ("- -" if no package owns it):
#   cmake, build-tool  the CMake that configured the tree, and make or ninja
#   tool    the compiler driver (and the one behind ccache), each program of
#           its -###, its linker, the build's other tools (windres, launchers)
#   link    each file that the link read, as the link map names it
#   linked  each object and archive member "path(member)" put into the program
#   header  each header that the compile reads (the compiler's -M)
#   via     a link, owned by a package, on the way to one of those
# Files of the source and build trees are left out: no path of theirs, no
# time; only the build tool's line depends on the generator.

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
foreach(name CMAKE_CXX_FLAGS CMAKE_CXX_FLAGS_${type} CMAKE_EXE_LINKER_FLAGS CMAKE_EXE_LINKER_FLAGS_${type})
  fib_report_quote(value "${${name}}")
  list(APPEND flag_lines "flag ${name}=${value}")
  separate_arguments(words UNIX_COMMAND "${${name}}")
  list(APPEND flags ${words})
endforeach()
file(REMOVE "${OUTPUT}")

# The tools: the first word of each command that the compiler's -### shows
# for a compile and a link, its linker plugin, and the linker that collect2
# runs, found on the PATH as the compiler finds a bare name.
execute_process(COMMAND "${COMPILER}" ${flags} "-###" -x c++ /dev/null -o /dev/null
  ERROR_VARIABLE commands OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${COMPILER} -### fails: ${commands}")
endif()
execute_process(COMMAND "${COMPILER}" -print-prog-name=ld
  OUTPUT_VARIABLE linker OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX MATCHALL "(\n \"?|-plugin \"?)[^\" \n]+" programs "${commands}")
list(TRANSFORM programs REPLACE "^(\n \"?|-plugin \"?)" "")
# ccache, run through a link of the compiler's name, runs the program of
# that name that comes next on the PATH.
file(REAL_PATH "${COMPILER}" real)
if(real MATCHES "/ccache$")
  get_filename_component(name "${COMPILER}" NAME)
  string(REPLACE ":" ";" path "$ENV{PATH}")
  foreach(folder IN LISTS path)
    file(REAL_PATH "${folder}/${name}" real)
    if(EXISTS "${folder}/${name}" AND NOT real MATCHES "/ccache$")
      list(APPEND TOOLS "${folder}/${name}")
      break()
    endif()
  endforeach()
endif()
foreach(tool IN LISTS COMPILER TOOLS linker programs)
  if(NOT IS_ABSOLUTE "${tool}")
    string(MAKE_C_IDENTIFIER "fib_report_${tool}" program)
    find_program(${program} "${tool}" NO_CACHE)
    set(tool "${${program}}")
  endif()
  list(APPEND files_tool "${tool}")
endforeach()

# The link map (GNU ld's -Map), its names relative to the build tree: the
# files the link read (LOAD lines, left out with an INSERT script), and the
# archive members it took and owners of the sections it placed, which are
# what the program holds.
file(READ "${MAP}" map)
set(members)
if(map MATCHES "(^|\n)Archive member included[^\n]*\n\n(([^\n]+\n)*)")
  string(REGEX MATCHALL "(^|\n)[^ \n(][^(\n]*\\([^)\n]*\\)" members "${CMAKE_MATCH_2}")
endif()
string(REGEX REPLACE "^.*\nLinker script and memory map\n" "\n" sections "${map}")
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
  WORKING_DIRECTORY "${BUILD_DIR}" OUTPUT_VARIABLE files_header ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${COMPILER} cannot list the headers of ${SOURCE}: ${errors}")
endif()
string(REPLACE "\\ " "\\040" files_header "${files_header}")
string(REGEX REPLACE "[ \t\r\n\\\\]+" ";" files_header "${files_header}")
list(FILTER files_header INCLUDE REGEX "^/")
list(TRANSFORM files_header REPLACE "\\\\040" " ")

# Each file once, by its real path, outside the trees of this build, with
# the links on the way to it (/usr/bin/c++ -> g++ -> g++-12, say).
set(files_cmake "${CMAKE}")
set(files_build-tool "${BUILD_TOOL}")
set(files_link ${read} ${members} ${owners})
list(TRANSFORM files_link REPLACE "\\([^()]*\\)$" "")
set(files_linked ${members} ${owners})
set(lines ${flag_lines})
set(trees) # the trees, as folders, by their real paths
foreach(tree IN LISTS TREES)
  file(REAL_PATH "${tree}" tree)
  list(APPEND trees "${tree}/")
endforeach()
foreach(role IN ITEMS cmake build-tool tool link linked header via)
  set(outside)
  foreach(file IN LISTS files_${role})
    string(REGEX REPLACE "\\([^()]*\\)$" "" path "${file}")
    if(NOT IS_ABSOLUTE "${path}")
      set(path "${BUILD_DIR}/${path}")
    endif()
    if(path STREQUAL "" OR NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
      continue()
    endif()
    set(link "${path}")
    while(IS_SYMLINK "${link}" AND NOT role MATCHES "^(via|build-tool)$")
      list(APPEND files_via "${link}")
      file(READ_SYMLINK "${link}" target)
      get_filename_component(folder "${link}" DIRECTORY)
      get_filename_component(link "${target}" ABSOLUTE BASE_DIR "${folder}")
    endwhile()
    file(REAL_PATH "${path}" real)
    set(own FALSE)
    foreach(tree IN LISTS trees)
      string(FIND "${real}/" "${tree}" at)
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
    list(FILTER owned EXCLUDE REGEX "^via - ") # links that no package owns
    list(REMOVE_DUPLICATES owned)
    list(SORT owned)
    list(APPEND lines ${owned})
  endif()
endforeach()
list(PREPEND lines "type ${TYPE}")
list(JOIN lines "\n" text)
file(WRITE "${OUTPUT}.new" "${text}\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
