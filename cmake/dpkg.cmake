# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# What dpkg knows of the files that built the program, for provenance.cmake
# and package-bom.cmake. A failure stops the script as packaging stops.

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
string(REGEX MATCHALL "[^\n]+" installed "${installed}")
set(fib_report_version_- -) # of no package
foreach(line IN LISTS installed)
  if(line MATCHES "^ii *\\|([^|]*)\\|([^|]*)\\|([^|]*)$")
    set(version "${CMAKE_MATCH_2}")
    set(architecture "${CMAKE_MATCH_3}")
    string(REGEX REPLACE ":${fib_report_arch}$" "" package "${CMAKE_MATCH_1}")
    string(REPLACE ":" "/" key "${package}")
    set(fib_report_version_${key} "${version}")
    set(fib_report_architecture_${key} "${architecture}")
  endif()
endforeach()

# fib_report_owners(VARIABLE ROLE PATH...): a provenance line for each PATH
# ("FILE(MEMBER)" for an archive's member; with ROLE "via", a link, asked
# for itself), by its real path. dpkg knows a file by the path its package
# installs, which may go through a link of the root (/lib -> usr/lib), so
# each name those links give it is asked for. Of packages of several
# architectures, the system's own is the one at work.
function(fib_report_owners variable role)
  file(GLOB roots LIST_DIRECTORIES true /*)
  set(queries)
  set(entries)
  foreach(entry IN LISTS ARGN)
    string(REGEX MATCH "\\([^()]*\\)$" member "${entry}")
    string(REGEX REPLACE "\\([^()]*\\)$" "" entry "${entry}")
    get_filename_component(folder "${entry}" DIRECTORY)
    get_filename_component(name "${entry}" NAME)
    file(REAL_PATH "${folder}" real)
    string(APPEND real "/${name}")
    if(NOT role STREQUAL "via")
      file(REAL_PATH "${entry}" real)
    endif()
    list(APPEND entries "${real}${member}")
    string(MD5 key "${real}")
    set(names "${real}")
    foreach(root IN LISTS roots)
      file(REAL_PATH "${root}" target)
      string(FIND "${real}" "${target}/" at)
      if(at EQUAL 0 AND IS_SYMLINK "${root}")
        string(LENGTH "${target}" length)
        string(SUBSTRING "${real}" ${length} -1 rest)
        list(APPEND names "${root}${rest}")
      endif()
    endforeach()
    foreach(name IN LISTS names)
      string(MD5 name_key "${name}")
      set(file_of_${name_key} "${key}")
    endforeach()
    list(APPEND queries ${names})
  endforeach()
  list(REMOVE_DUPLICATES queries)
  # Status 1: some name is in no package, as an alias may well be. Each line
  # is "package[:arch][, package[:arch]...]: path"; a diverted file adds
  # "diversion by package from|to: path", which names no owner.
  execute_process(COMMAND ${fib_report_dpkg} dpkg-query --search -- ${queries}
    OUTPUT_VARIABLE answer ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status MATCHES "^[01]$")
    fib_report_refuse("dpkg-query --search failed (${status}): ${errors}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${answer}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([a-z0-9][a-z0-9+.-]*(:[a-z0-9-]+)?(, [a-z0-9][a-z0-9+.-]*(:[a-z0-9-]+)?)*): (/.*)$")
      string(MD5 name_key "${CMAKE_MATCH_5}")
      string(REPLACE ", " ";" owners "${CMAKE_MATCH_1}")
      set(native ${owners})
      list(FILTER native INCLUDE REGEX "^[^:]*(:${fib_report_arch})?$")
      if(native)
        set(owners ${native})
      endif()
      list(TRANSFORM owners REPLACE ":${fib_report_arch}$" "")
      list(APPEND owners_${file_of_${name_key}} ${owners})
    endif()
  endforeach()
  set(result)
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "\\([^()]*\\)$" "" real "${entry}")
    string(MD5 key "${real}")
    set(owners ${owners_${key}})
    if(NOT owners)
      set(owners -)
    endif()
    list(REMOVE_DUPLICATES owners)
    foreach(owner IN LISTS owners)
      string(REPLACE ":" "/" name "${owner}")
      list(APPEND result "${role} ${owner} ${fib_report_version_${name}} ${entry}")
    endforeach()
  endforeach()
  set(${variable} "${result}" PARENT_SCOPE)
endfunction()
