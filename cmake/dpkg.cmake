# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# What dpkg knows of the files that built the program: included by
# provenance.cmake, which records the build's files, and by
# package-record.cmake, which adds the packaging tools and the packages
# that they all need. A failure stops the script as packaging stops.

include(${CMAKE_CURRENT_LIST_DIR}/package-refuse.cmake)

# fib_report_owners(VARIABLE ROLE PATH...): a provenance line for each PATH,
# "ROLE PACKAGE VERSION PATH", PATH as it really is; "ROLE - - PATH" if no
# package owns it. A PATH "FILE(MEMBER)" is a member of the archive FILE.
# ROLE "via" is for a link on the way to a tool: the link itself, in its
# real folder, is asked for, not what it leads to.
# dpkg knows a file by the path that its package installs, which may go
# through a link of the root (/lib -> usr/lib on a merged /usr): each file
# is asked for by every name that the root's links give it. Where packages
# of several architectures own a file, the system's own is the one at work.
function(fib_report_owners variable role)
  file(GLOB roots LIST_DIRECTORIES true /*)
  set(aliases)
  foreach(root IN LISTS roots)
    if(IS_SYMLINK "${root}" AND IS_DIRECTORY "${root}")
      file(REAL_PATH "${root}" target)
      list(APPEND aliases "${root}=${target}")
    endif()
  endforeach()
  set(queries)
  set(entries)
  foreach(entry IN LISTS ARGN)
    set(member "")
    if(entry MATCHES "^(.*)(\\([^()]*\\))$")
      set(entry "${CMAKE_MATCH_1}")
      set(member "${CMAKE_MATCH_2}")
    endif()
    if(role STREQUAL "via")
      get_filename_component(folder "${entry}" DIRECTORY)
      get_filename_component(name "${entry}" NAME)
      file(REAL_PATH "${folder}" real)
      string(APPEND real "/${name}")
    else()
      file(REAL_PATH "${entry}" real)
    endif()
    list(APPEND entries "${real}${member}")
    string(MD5 key "${real}")
    set(names "${real}")
    foreach(alias IN LISTS aliases)
      string(REGEX MATCH "^([^=]*)=(.*)$" alias "${alias}")
      string(FIND "${real}" "${CMAKE_MATCH_2}/" at)
      if(at EQUAL 0)
        string(LENGTH "${CMAKE_MATCH_2}" length)
        string(SUBSTRING "${real}" ${length} -1 rest)
        list(APPEND names "${CMAKE_MATCH_1}${rest}")
      endif()
    endforeach()
    foreach(name IN LISTS names)
      string(MD5 name_key "${name}")
      set(file_of_${name_key} "${key}")
    endforeach()
    list(APPEND queries ${names})
  endforeach()
  list(REMOVE_DUPLICATES queries)

  set(clean "${CMAKE_COMMAND}" -E env --unset=LANGUAGE LC_ALL=C)
  execute_process(COMMAND ${clean} dpkg --print-architecture
    OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR arch STREQUAL "")
    fib_report_refuse("dpkg cannot tell the architecture of this system (apt-get install dpkg).")
  endif()
  # Status 1: some name is in no package, as an alias may well be.
  execute_process(COMMAND ${clean} dpkg-query --search -- ${queries}
    OUTPUT_VARIABLE answer ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status MATCHES "^[01]$")
    fib_report_refuse("dpkg-query --search failed (${status}): ${errors}")
  endif()
  # Each line is "package[:arch][, package[:arch]...]: path"; a diverted
  # file adds "diversion by package from|to: path", which names no owner.
  string(REGEX MATCHALL "[^\n]+" lines "${answer}")
  set(packages)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([a-z0-9][a-z0-9+.-]*(:[a-z0-9-]+)?(, [a-z0-9][a-z0-9+.-]*(:[a-z0-9-]+)?)*): (/.*)$")
      continue()
    endif()
    string(MD5 name_key "${CMAKE_MATCH_5}")
    string(REPLACE ", " ";" candidates "${CMAKE_MATCH_1}")
    list(FILTER candidates INCLUDE REGEX "^[^:]*(:${arch})?$")
    if(NOT candidates)
      string(REPLACE ", " ";" candidates "${CMAKE_MATCH_1}")
    endif()
    list(TRANSFORM candidates REPLACE ":${arch}$" "")
    list(APPEND owners_${file_of_${name_key}} ${candidates})
    list(APPEND packages ${candidates})
  endforeach()

  if(packages)
    list(REMOVE_DUPLICATES packages)
    execute_process(
      COMMAND ${clean} dpkg-query --show "--showformat=\${binary:Package} \${Version}\\n" -- ${packages}
      OUTPUT_VARIABLE versions ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      fib_report_refuse("dpkg does not know ${packages} as installed: ${errors}")
    endif()
    string(REGEX MATCHALL "[^\n]+" versions "${versions}")
    foreach(line IN LISTS versions)
      string(REGEX MATCH "^([^ ]+) (.+)$" line "${line}")
      set(version "${CMAKE_MATCH_2}")
      string(REGEX REPLACE ":${arch}$" "" name "${CMAKE_MATCH_1}")
      string(REPLACE ":" "/" name "${name}")
      set(version_${name} "${version}")
    endforeach()
  endif()

  set(result)
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "\\([^()]*\\)$" "" real "${entry}")
    string(MD5 key "${real}")
    set(owners ${owners_${key}})
    if(NOT owners)
      list(APPEND result "${role} - - ${entry}")
      continue()
    endif()
    list(REMOVE_DUPLICATES owners)
    foreach(owner IN LISTS owners)
      string(REPLACE ":" "/" name "${owner}")
      list(APPEND result "${role} ${owner} ${version_${name}} ${entry}")
    endforeach()
  endforeach()
  set(${variable} "${result}" PARENT_SCOPE)
endfunction()

# fib_report_closure(VARIABLE PACKAGE...): each PACKAGE and every package
# that it needs, recursively, by its Pre-Depends and Depends, as
# "name (= version)", sorted: what a Debian build record lists as
# Installed-Build-Depends, so that installing exactly those versions cannot
# pull in a newer one that does not fit. Of a choice ("a | b") and of a
# virtual package, every installed one counts, as dpkg-genbuildinfo has it.
function(fib_report_closure variable)
  set(clean "${CMAKE_COMMAND}" -E env --unset=LANGUAGE LC_ALL=C)
  execute_process(COMMAND ${clean} dpkg --print-architecture
    OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${clean} dpkg-query --show
    "--showformat=\${db:Status-Abbrev}|\${binary:Package}|\${Version}|\${Provides}|\${Pre-Depends}, \${Depends}\\n"
    OUTPUT_VARIABLE installed ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fib_report_refuse("dpkg-query cannot list the installed packages: ${errors}")
  endif()
  # Keys: a package's name, its ":" as "/" (CMake's names take no ":").
  string(REGEX MATCHALL "[^\n]+" installed "${installed}")
  foreach(line IN LISTS installed)
    if(NOT line MATCHES "^ii *\\|([^|]*)\\|([^|]*)\\|([^|]*)\\|(.*)$")
      continue()
    endif()
    set(version "${CMAKE_MATCH_2}")
    set(provides "${CMAKE_MATCH_3}")
    set(needs "${CMAKE_MATCH_4}")
    string(REGEX REPLACE ":${arch}$" "" package "${CMAKE_MATCH_1}")
    string(REPLACE ":" "/" key "${package}")
    set(version_${key} "${version}")
    set(needs_${key} "${needs}")
    string(REGEX REPLACE ":.*" "" name "${package}")
    string(REPLACE ", " ";" provides "${provides}")
    list(TRANSFORM provides REPLACE " .*" "")
    foreach(provided IN LISTS name provides)
      if(NOT provided STREQUAL "")
        list(APPEND as_${provided} "${package}")
      endif()
    endforeach()
  endforeach()
  set(queue ${ARGN})
  set(closure)
  while(queue)
    list(POP_FRONT queue package)
    if(package IN_LIST closure)
      continue()
    endif()
    string(REPLACE ":" "/" key "${package}")
    if(NOT DEFINED version_${key})
      fib_report_refuse("${package} is not installed: dpkg cannot say what it needs.")
    endif()
    list(APPEND closure "${package}")
    # Each name in "name[:arch] [(version)] [[arches]]", "|" and "," alike.
    string(REGEX REPLACE "\\([^)]*\\)|\\[[^]]*\\]|:[a-z0-9-]+| " "" needs "${needs_${key}}")
    string(REGEX REPLACE "[,|]+" ";" needs "${needs}")
    foreach(name IN LISTS needs)
      # A name needs the system's own architecture, unless only another's is there.
      set(providers ${as_${name}})
      list(FILTER providers EXCLUDE REGEX ":")
      if(NOT providers)
        set(providers ${as_${name}})
      endif()
      list(APPEND queue ${providers})
    endforeach()
  endwhile()
  set(result)
  foreach(package IN LISTS closure)
    string(REPLACE ":" "/" key "${package}")
    list(APPEND result "${package} (= ${version_${key}})")
  endforeach()
  list(SORT result)
  set(${variable} "${result}" PARENT_SCOPE)
endfunction()
