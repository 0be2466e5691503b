# SPDX-License-Identifier: MIT
#
# Read by CPack before it writes anything (CPACK_PROJECT_CONFIG_FILE):
# finds every input of a reproducible package and refuses a bad one, so
# that a failed packaging run leaves no archive and no build record under
# the release's name. reproducible-package.cmake then uses what is found
# here.
#
# The entries' date is SOURCE_DATE_EPOCH when the environment sets it, else
# the time of the last commit, else, in a tree with no .git at all, the
# release date.

# What a failed run leaves in the output folder: nothing under the
# release's name, not even the package of an earlier run.
macro(fib_report_refuse)
  foreach(extension .zip .tar.gz .buildinfo)
    file(REMOVE "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}${extension}")
  endforeach()
  message(FATAL_ERROR ${ARGN})
endmacro()

# The dates each archive can hold, in seconds since 1970 (UTC). A ZIP's DOS
# time runs from 1980 to 2107; a tar header holds 11 octal digits.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(earliest 315532800)  # 1980-01-01 00:00:00 UTC
  set(latest 4354819199)   # 2107-12-31 23:59:59 UTC
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(earliest 0)          # 1970-01-01 00:00:00 UTC
  set(latest 8589934591)   # 2242-03-16 12:56:31 UTC
else()
  fib_report_refuse("No reproducible form for a ${CPACK_GENERATOR} package: use ZIP or TGZ")
endif()

set(source_dir "${CPACK_FIB_REPORT_SOURCE_DIR}")
find_program(CPACK_FIB_REPORT_GIT git)
set(git "${CPACK_FIB_REPORT_GIT}")
set(commit)
if(EXISTS "${source_dir}/.git")
  if(git AND EXISTS "${git}")
    execute_process(
      COMMAND "${git}" -C "${source_dir}" log -1 --format=%H%n%ct
      OUTPUT_VARIABLE git_output ERROR_VARIABLE git_error
      OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE git_status)
  else()
    set(git_status "not found")
    set(git_error "git is not installed")
  endif()
  if(git_status EQUAL 0)
    string(REPLACE "\n" ";" git_output "${git_output}")
    list(GET git_output 0 commit)
    list(GET git_output 1 commit_time)
  elseif(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    string(STRIP "${git_error}" git_error)
    fib_report_refuse(
      "The package entries are dated the last commit, and git cannot read "
      "it in ${source_dir}: ${git_error}\n"
      "Install git (apt-get install git) or make the repository readable "
      "to it, or set SOURCE_DATE_EPOCH to package this tree.")
  endif()
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(origin "SOURCE_DATE_EPOCH")
elseif(DEFINED commit_time)
  set(epoch "${commit_time}")
  set(origin "the last commit")
else()
  # Days from 1970-01-01 to the release date, by the civil-calendar
  # formula of the proleptic Gregorian calendar.
  if(NOT CPACK_FIB_REPORT_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    fib_report_refuse("The release date \"${CPACK_FIB_REPORT_RELEASE_DATE}\" is not YYYY-MM-DD")
  endif()
  math(EXPR y "${CMAKE_MATCH_1}")
  math(EXPR m "1${CMAKE_MATCH_2} - 100")
  math(EXPR d "1${CMAKE_MATCH_3} - 100")
  if(m LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR yoe "${y} - ${era} * 400")
  math(EXPR mp "(${m} + 9) % 12")
  math(EXPR doy "(153 * ${mp} + 2) / 5 + ${d} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR epoch "(${era} * 146097 + ${doe} - 719468) * 86400")
  set(origin "the release date, ${CPACK_FIB_REPORT_RELEASE_DATE}: this tree has no .git")
endif()

# A decimal count of seconds, as date +%s prints it, that the archive can
# hold: anything else is refused rather than wrapped or clamped.
string(LENGTH "${epoch}" digits)
if(NOT epoch MATCHES "^(0|[1-9][0-9]*)$" OR digits GREATER 10
    OR epoch LESS earliest OR epoch GREATER latest)
  fib_report_refuse(
    "${origin} gives the date \"${epoch}\": a ${CPACK_GENERATOR} package "
    "needs a count of seconds since 1970-01-01 00:00:00 UTC from ${earliest} "
    "to ${latest}, the dates it can hold.")
endif()

# The tools the archive and its record are written with, run with an
# emptied environment so that no setting of theirs (ZIPOPT, GZIP,
# TAR_OPTIONS, TAPE, ...) can change the bytes.
# "tool package" pairs, the package being Debian's.
set(tools "env coreutils" "sort coreutils" "find findutils" "dpkg dpkg" "dpkg-query dpkg")
if(CPACK_GENERATOR STREQUAL "ZIP")
  list(APPEND tools "touch coreutils" "zip zip")
else()
  list(APPEND tools "tar tar" "gzip gzip")
endif()
foreach(pair IN LISTS tools)
  string(REPLACE " " ";" pair "${pair}")
  list(GET pair 0 tool)
  list(GET pair 1 package)
  find_program(CPACK_FIB_REPORT_${tool} ${tool})
  if(NOT CPACK_FIB_REPORT_${tool} OR NOT EXISTS "${CPACK_FIB_REPORT_${tool}}")
    fib_report_refuse(
      "${tool} not found: the package or its build record is written with "
      "it (apt-get install ${package})")
  endif()
endforeach()

message(STATUS "Package entries dated @${epoch}, from ${origin}")
set(CPACK_FIB_REPORT_EPOCH "${epoch}")
set(CPACK_FIB_REPORT_COMMIT "${commit}")
