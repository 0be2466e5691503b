# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# What the linker put into the program, by its map, and what dpkg knows of
# the files: for the notices and the software bill. A failure stops the
# script as packaging stops.

include(${CMAKE_CURRENT_LIST_DIR}/package-refuse.cmake)

# What is installed, read once: each package's version and architecture,
# keyed by its name with ":" as "/" (no ":" in CMake's names), a package
# of the system's own architecture without it.
set(fib_report_dpkg "${CMAKE_COMMAND}" -E env --unset=LANGUAGE LC_ALL=C)
execute_process(COMMAND ${fib_report_dpkg} dpkg --print-architecture
  OUTPUT_VARIABLE fib_report_arch OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${fib_report_dpkg} dpkg-query --show
  "--showformat=\${db:Status-Abbrev}|\${binary:Package}|\${Version}|\${Architecture}\\n"
  OUTPUT_VARIABLE installed ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR fib_report_arch STREQUAL "")
  fib_report_refuse("dpkg cannot list what is installed (apt-get install dpkg): ${errors}")
endif()
string(REGEX MATCHALL "ii *\\|[^\n]*" installed "${installed}")
foreach(line IN LISTS installed)
  string(REGEX REPLACE "^ii *\\|([^|:]*)(:${fib_report_arch})?([:|])" "\\1\\3" line "${line}")
  string(REGEX MATCH "^([^|]*)\\|([^|]*)\\|([^|]*)$" line "${line}")
  string(REPLACE ":" "/" key "${CMAKE_MATCH_1}")
  set(fib_report_version_${key} "${CMAKE_MATCH_2}")
  set(fib_report_architecture_${key} "${CMAKE_MATCH_3}")
endforeach()

# fib_report_map(MAP): from GNU ld's link map, fib_report_linked, what the
# program holds: each object and archive member "FILE(MEMBER)" that the
# map names by an absolute path (the build tree's own are relative), by its
# real path; and fib_report_read, the shared libraries that the link read.
function(fib_report_map map)
  file(READ "${map}" text)
  string(REGEX MATCHALL "(^|[ \t\n(])/[^ \t\n()]+(\\([^()\n]+\\))?" paths "${text}")
  list(TRANSFORM paths REPLACE "^[ \t\n(]" "")
  set(read ${paths})
  list(FILTER read INCLUDE REGEX "\\.(so|dll)(\\.[0-9]+)*$")
  list(FILTER paths INCLUDE REGEX "(\\.o|\\.obj|\\))$")
  set(linked)
  foreach(path IN LISTS paths)
    string(REGEX MATCH "^([^()]*)(.*)$" path "${path}")
    file(REAL_PATH "${CMAKE_MATCH_1}" file)
    list(APPEND linked "${file}${CMAKE_MATCH_2}")
  endforeach()
  list(REMOVE_DUPLICATES linked)
  list(REMOVE_DUPLICATES read)
  set(fib_report_linked "${linked}" PARENT_SCOPE)
  set(fib_report_read "${read}" PARENT_SCOPE)
endfunction()

# fib_report_owners(VARIABLE PATH...): the Debian package that owns each
# PATH ("FILE(MEMBER)" for a member), in order, "-" where none does. dpkg
# knows a file by the path that its package installs, which may go through
# a link of the root (/lib -> usr/lib): it is asked for the real path, and
# for that without /usr. Of several architectures, the system's own is the
# one at work.
function(fib_report_owners variable)
  set(keys)
  set(queries)
  foreach(entry IN LISTS ARGN)
    string(REGEX REPLACE "\\([^()]*\\)$" "" file "${entry}")
    file(REAL_PATH "${file}" real)
    string(REGEX REPLACE "^/usr/" "/" short "${real}")
    string(MAKE_C_IDENTIFIER "${short}" key)
    list(APPEND keys ${key})
    list(APPEND queries "${real}" "${short}")
  endforeach()
  list(REMOVE_DUPLICATES queries)
  # Status 1: some name is in no package, as an alias may well be. A line
  # is "package[:arch][, package[:arch]...]: path"; a diverted file's
  # "diversion by ..." names no owner.
  if(queries)
    execute_process(COMMAND ${fib_report_dpkg} dpkg-query --search -- ${queries}
      OUTPUT_VARIABLE answer ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status MATCHES "^[01]$")
      fib_report_refuse("dpkg-query --search failed (${status}): ${errors}")
    endif()
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${answer}")
  list(FILTER lines INCLUDE REGEX "^[a-z0-9][^ ]*(, [a-z0-9][^ ]*)*: /")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^([^ ]*, )*([^ ]*:${fib_report_arch}),? .*$" "\\2: x" owner "${line}")
    string(REGEX REPLACE "(:${fib_report_arch})?[,:] .*$" "" owner "${owner}")
    string(REGEX REPLACE "^[^/]*: (/usr)?/" "/" short "${line}")
    string(MAKE_C_IDENTIFIER "${short}" key)
    set(owner_${key} "${owner}")
  endforeach()
  set(result)
  foreach(key IN LISTS keys)
    if(NOT DEFINED owner_${key})
      set(owner_${key} -)
    endif()
    list(APPEND result "${owner_${key}}")
  endforeach()
  set(${variable} "${result}" PARENT_SCOPE)
endfunction()
