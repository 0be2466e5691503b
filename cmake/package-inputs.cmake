# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Read by CPack before it writes anything (CPACK_PROJECT_CONFIG_FILE): removes
# an earlier run's package and bill from the output folder, so that a run
# that fails later leaves neither, then finds and checks every input of a
# reproducible package: the tools, and the epoch that dates every entry and
# the bill. That is SOURCE_DATE_EPOCH where it is set, as
# reproducible-builds.org specifies it, else debian/changelog's newest
# entry's date, which dpkg-buildpackage exports as SOURCE_DATE_EPOCH: so
# cpack alone packages the bytes of the release.

include(${CMAKE_CURRENT_LIST_DIR}/package-refuse.cmake)

# The output folder. CPack's own copy of the package goes to its staging
# folder instead: fib_report_publish alone changes the output folder.
set(CPACK_FIB_REPORT_OUTPUT_DIR "${CPACK_PACKAGE_DIRECTORY}")
if(DEFINED CPACK_OUTPUT_FILE_PREFIX)
  get_filename_component(CPACK_FIB_REPORT_OUTPUT_DIR "${CPACK_OUTPUT_FILE_PREFIX}" ABSOLUTE
    BASE_DIR "${CPACK_PACKAGE_DIRECTORY}")
endif()
set(CPACK_OUTPUT_FILE_PREFIX "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/copied")
file(MAKE_DIRECTORY "${CPACK_FIB_REPORT_OUTPUT_DIR}")

# The tools that packaging runs, with the Debian package of each, those that
# change the output folder first. strip-nondeterminism runs with an emptied
# environment, so that no setting of perl's (PERL5OPT, ...) changes the bytes.
macro(fib_report_tools)
  foreach(pair IN ITEMS ${ARGN})
    string(REGEX MATCH "^(.*):(.*)$" pair "${pair}")
    find_program(CPACK_FIB_REPORT_${CMAKE_MATCH_1} ${CMAKE_MATCH_1})
    if(NOT CPACK_FIB_REPORT_${CMAKE_MATCH_1} OR NOT EXISTS "${CPACK_FIB_REPORT_${CMAKE_MATCH_1}}")
      fib_report_refuse("${CMAKE_MATCH_1} not found: packaging runs it (apt-get install ${CMAKE_MATCH_2}).")
    endif()
  endforeach()
endmacro()
fib_report_tools(setsid:util-linux flock:util-linux sh:dash rm:coreutils mv:coreutils)
fib_report_publish()
fib_report_tools(env:coreutils date:coreutils dpkg:dpkg dpkg-query:dpkg
  strip-nondeterminism:strip-nondeterminism)
set(clean "${CPACK_FIB_REPORT_env}" -i TZ=UTC0 LC_ALL=C)

# The epoch, as a decimal count of seconds, that the archive can hold:
# anything else is refused rather than wrapped or clamped.
if(NOT CPACK_GENERATOR STREQUAL "ZIP")
  fib_report_refuse("No reproducible form for a ${CPACK_GENERATOR} package: use ZIP.")
endif()
list(GET CPACK_FIB_REPORT_DATES 0 earliest)
list(GET CPACK_FIB_REPORT_DATES 1 latest)
set(time "${CPACK_FIB_REPORT_RELEASE_TIME}")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(from "SOURCE_DATE_EPOCH")
  fib_report_quote(quoted "${epoch}")
  if(NOT epoch MATCHES "^[0-9]+$")
    fib_report_refuse("SOURCE_DATE_EPOCH is ${quoted}: not a count of seconds since 1970, in \
decimal digits. Unset it, to date the package by debian/changelog, or give it such a count.")
  endif()
  string(REGEX REPLACE "^0+([0-9])" "\\1" epoch "${epoch}")
else()
  execute_process(COMMAND ${clean} "${CPACK_FIB_REPORT_date}" -u -d "${time}" +%s
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT epoch MATCHES "^-?[0-9]+$")
    fib_report_refuse("debian/changelog's date \"${time}\" is not a date.")
  endif()
  set(from "debian/changelog's date (${time})")
endif()
string(LENGTH "${epoch}" digits)
if(digits GREATER 10 OR epoch LESS earliest OR epoch GREATER latest)
  fib_report_refuse("${from} is @${epoch}: a ${CPACK_GENERATOR} package \
holds the dates from @${earliest} to @${latest}.")
endif()

# The settings of the build type that CPack installs, unless given.
if(NOT DEFINED CPACK_FIB_REPORT_SETTINGS)
  set(config "${CPACK_BUILD_CONFIG}")
  if(NOT config)
    set(config Release)
  endif()
  string(REPLACE "<CONFIG>" "${config}" CPACK_FIB_REPORT_SETTINGS "${CPACK_FIB_REPORT_SETTINGS_OF}")
endif()
if(NOT EXISTS "${CPACK_FIB_REPORT_SETTINGS}")
  fib_report_refuse("No ${CPACK_FIB_REPORT_SETTINGS}: the software bill names what built the \
package from it. Build the program first.")
endif()

message(STATUS "Package entries dated @${epoch}, ${from}")
set(CPACK_FIB_REPORT_EPOCH "${epoch}")
