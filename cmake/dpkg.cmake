# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# What dpkg knows of the files that built the program: included by
# provenance.cmake, which records the build's files, and by
# package-record.cmake, which adds the packaging tools and all that their
# packages need. A failure stops the script as packaging stops.

include(${CMAKE_CURRENT_LIST_DIR}/package-refuse.cmake)

# What is installed, read once: for each package, its version and what it
# needs (keys are names, ":" as "/", which CMake's names take no ":" for)
# and its architecture ("all", say), and for each name, the packages that
# are it or provide it. A package of the system's own architecture is named
# without it.
set(fib_report_dpkg "${CMAKE_COMMAND}" -E env --unset=LANGUAGE LC_ALL=C)
execute_process(COMMAND ${fib_report_dpkg} dpkg --print-architecture
  OUTPUT_VARIABLE fib_report_arch OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${fib_report_dpkg} dpkg-query --show
  "--showformat=\${db:Status-Abbrev}|\${binary:Package}|\${Version}|\${Provides}|\${Pre-Depends}, \${Depends}|\${Architecture}\\n"
  OUTPUT_VARIABLE installed ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR fib_report_arch STREQUAL "")
  fib_report_refuse("dpkg cannot list what is installed (apt-get install dpkg): ${errors}")
endif()
string(REGEX MATCHALL "[^\n]+" installed "${installed}")
set(fib_report_version_- -) # of no package
foreach(line IN LISTS installed)
  if(line MATCHES "^ii *\\|([^|]*)\\|([^|]*)\\|([^|]*)\\|(.*)\\|([^|]*)$")
    set(version "${CMAKE_MATCH_2}")
    set(provides "${CMAKE_MATCH_3}")
    set(needs "${CMAKE_MATCH_4}")
    set(architecture "${CMAKE_MATCH_5}")
    string(REGEX REPLACE ":${fib_report_arch}$" "" package "${CMAKE_MATCH_1}")
    string(REPLACE ":" "/" key "${package}")
    set(fib_report_version_${key} "${version}")
    set(fib_report_needs_${key} "${needs}")
    set(fib_report_architecture_${key} "${architecture}")
    string(REGEX REPLACE ":.*" "" name "${package}")
    string(REGEX REPLACE " \\([^)]*\\)" "" provides "${provides}")
    string(REPLACE ", " ";" provides "${provides}")
    foreach(provided IN LISTS name provides)
      list(APPEND fib_report_as_${provided} "${package}")
    endforeach()
  endif()
endforeach()

# fib_report_owners(VARIABLE ROLE PATH...): a provenance line for each PATH
# ("FILE(MEMBER)" for an archive's member; with ROLE "via", a link, asked
# for itself), by its real path. dpkg knows a file by the path that its
# package installs, which may go through a link of the root (/lib ->
# usr/lib): each file is asked for by every name that those links give it.
# Of packages of several architectures, the system's own is the one at work.
function(fib_report_owners variable role)
  file(GLOB roots LIST_DIRECTORIES true /*)
  set(links)
  foreach(root IN LISTS roots)
    if(IS_SYMLINK "${root}")
      list(APPEND links "${root}")
    endif()
  endforeach()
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
    foreach(root IN LISTS links)
      file(REAL_PATH "${root}" target)
      string(FIND "${real}" "${target}/" at)
      if(at EQUAL 0)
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

# fib_report_closure(VARIABLE PACKAGE...): each PACKAGE and all that it
# needs, recursively (Pre-Depends, Depends), "name (= version)", sorted, as
# a Debian build record lists them: installing exactly those cannot pull in
# a newer version that does not fit. Of a choice ("a | b") one installed
# package counts, the last: apt, which makes the root of a rebuild, puts
# in the first of a choice where nothing else decides, and a choice that
# apt adds there must not change the list (dpkg-genbuildinfo takes them
# all). Of a virtual package, the first that provides it counts; a name is
# of the system's own architecture, unless only another's is there.
function(fib_report_closure variable)
  set(queue ${ARGN})
  set(closure)
  while(queue)
    list(POP_FRONT queue package)
    string(REPLACE ":" "/" key "${package}")
    if(package IN_LIST closure)
      continue()
    elseif(NOT DEFINED fib_report_version_${key})
      fib_report_refuse("${package} is not installed: dpkg cannot say what it needs.")
    endif()
    list(APPEND closure "${package}")
    string(REGEX REPLACE "\\([^)]*\\)|\\[[^]]*\\]|:[a-z0-9-]+| " "" needs "${fib_report_needs_${key}}")
    string(REPLACE "," ";" needs "${needs}")
    foreach(need IN LISTS needs)
      string(REPLACE "|" ";" choices "${need}")
      set(pick)
      foreach(choice IN LISTS choices) # the last installed itself
        if(DEFINED fib_report_version_${choice})
          set(pick "${choice}")
        endif()
      endforeach()
      foreach(choice IN LISTS choices) # else the first that provides one
        set(providers ${fib_report_as_${choice}})
        list(FILTER providers EXCLUDE REGEX ":")
        if(NOT providers)
          set(providers ${fib_report_as_${choice}})
        endif()
        list(SORT providers)
        if(providers AND NOT pick)
          list(GET providers 0 pick)
        endif()
      endforeach()
      list(APPEND queue ${pick})
    endforeach()
  endwhile()
  set(result)
  foreach(package IN LISTS closure)
    string(REPLACE ":" "/" key "${package}")
    list(APPEND result "${package} (= ${fib_report_version_${key}})")
  endforeach()
  list(SORT result)
  set(${variable} "${result}" PARENT_SCOPE)
endfunction()
