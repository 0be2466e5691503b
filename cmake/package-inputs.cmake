# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Read by CPack before it writes anything (CPACK_PROJECT_CONFIG_FILE).
# First clears the release's names from the output folder, so that a run
# that fails at any later stage leaves nothing under them, not even an
# earlier run's package. Then finds every input of a reproducible package
# and refuses a bad one: the tools, the commit, and the date that every
# entry gets.
#
# The date is SOURCE_DATE_EPOCH when the environment sets it (as
# dpkg-buildpackage does, from debian/changelog), else the time of the last
# commit, else the release date.

include(${CMAKE_CURRENT_LIST_DIR}/package-refuse.cmake)

set(source_dir "${CPACK_FIB_REPORT_SOURCE_DIR}")

# The output folder, and the names this run writes there.
set(output_dir "${CPACK_PACKAGE_DIRECTORY}")
if(DEFINED CPACK_OUTPUT_FILE_PREFIX)
  get_filename_component(output_dir "${CPACK_OUTPUT_FILE_PREFIX}" ABSOLUTE BASE_DIR "${CPACK_PACKAGE_DIRECTORY}")
endif()
set(CPACK_FIB_REPORT_PACKAGE "${output_dir}/${CPACK_PACKAGE_FILE_NAME}.zip")
set(CPACK_FIB_REPORT_BOM "${output_dir}/${CPACK_PACKAGE_FILE_NAME}.cdx.json")
set(CPACK_FIB_REPORT_OUTPUTS "${CPACK_FIB_REPORT_PACKAGE}" "${CPACK_FIB_REPORT_BOM}")
file(MAKE_DIRECTORY "${output_dir}")
foreach(file IN LISTS CPACK_FIB_REPORT_OUTPUTS)
  file(REMOVE "${file}")
  if(EXISTS "${file}")
    fib_report_refuse("Cannot remove the earlier ${file}: the output folder cannot be written.")
  endif()
endforeach()

# The dates a ZIP can hold (packaging.cmake).
if(NOT CPACK_GENERATOR STREQUAL "ZIP")
  fib_report_refuse("No reproducible form for a ${CPACK_GENERATOR} package: use ZIP.")
endif()
list(GET CPACK_FIB_REPORT_DATES 0 earliest)
list(GET CPACK_FIB_REPORT_DATES 1 latest)

# The tools that packaging runs, each with the Debian package to install
# when it is missing. The archivers and git run with an emptied environment,
# so that no setting of theirs (ZIPOPT, GZIP, TAR_OPTIONS, ...) can change
# the bytes.
set(tools env:coreutils sort:coreutils find:findutils touch:coreutils date:coreutils
  dpkg:dpkg dpkg-query:dpkg zip:zip)
foreach(pair IN LISTS tools)
  string(REGEX MATCH "^(.*):(.*)$" pair "${pair}")
  set(tool "${CMAKE_MATCH_1}")
  set(package "${CMAKE_MATCH_2}")
  find_program(CPACK_FIB_REPORT_${tool} ${tool})
  if(NOT CPACK_FIB_REPORT_${tool} OR NOT EXISTS "${CPACK_FIB_REPORT_${tool}}")
    fib_report_refuse("${tool} not found: packaging runs it (apt-get install ${package}).")
  endif()
endforeach()
set(clean "${CPACK_FIB_REPORT_env}" -i TZ=UTC0 LC_ALL=C)

# The output folder takes new files.
execute_process(COMMAND ${clean} "${CPACK_FIB_REPORT_touch}" "${output_dir}/.${CPACK_PACKAGE_FILE_NAME}.probe"
  RESULT_VARIABLE status ERROR_VARIABLE error)
file(REMOVE "${output_dir}/.${CPACK_PACKAGE_FILE_NAME}.probe")
if(NOT status EQUAL 0)
  string(STRIP "${error}" error)
  fib_report_refuse("Cannot write into the output folder ${output_dir}: ${error}")
endif()

# The commit, its time, and whether the tracked files are as committed.
find_program(CPACK_FIB_REPORT_GIT git)
set(git "${CPACK_FIB_REPORT_GIT}")
set(commit)
set(modified)
set(git_failed)
if(EXISTS "${source_dir}/.git")
  if(NOT git OR NOT EXISTS "${git}")
    set(git_failed "git is not installed (apt-get install git)")
  else()
    execute_process(COMMAND "${git}" -C "${source_dir}" log -1 --format=%H%n%ct
      OUTPUT_VARIABLE git_output ERROR_VARIABLE git_error
      OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(status EQUAL 0)
      string(REPLACE "\n" ";" git_output "${git_output}")
      list(GET git_output 0 commit)
      list(GET git_output 1 commit_time)
      execute_process(
        COMMAND "${git}" -C "${source_dir}" --no-optional-locks status --porcelain --untracked-files=no
        OUTPUT_VARIABLE modified RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT status EQUAL 0)
        fib_report_refuse("git cannot tell whether ${source_dir} holds the commit ${commit} unchanged.")
      endif()
    else()
      # git's own reason, and the remedy that fits it.
      string(STRIP "${git_error}" git_failed)
      if(git_failed MATCHES "dubious ownership")
        string(APPEND git_failed "\nThe repository belongs to another user: mark it safe as above "
          "(git config --global --add safe.directory ...)")
      else()
        string(APPEND git_failed "\nMake the repository readable to git")
      endif()
    endif()
  endif()
  if(git_failed AND NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    fib_report_refuse("The package entries are dated the last commit, and git cannot read it in \
${source_dir}:\n${git_failed}, or set SOURCE_DATE_EPOCH to package this tree without its commit.")
  endif()
  if(modified)
    string(REPLACE "\n" ", " modified "${modified}")
    if(NOT CPACK_FIB_REPORT_ALLOW_MODIFIED)
      fib_report_refuse("The tracked files differ from the commit ${commit} (${modified}): \
commit them, or package this tree anyway, as no release, with cpack -D CPACK_FIB_REPORT_ALLOW_MODIFIED=ON.")
    endif()
    message(WARNING "Packaging a tree that differs from the commit ${commit} (${modified}): \
this package is no release.")
  endif()
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(origin "SOURCE_DATE_EPOCH")
elseif(DEFINED commit_time)
  set(epoch "${commit_time}")
  set(origin "the last commit")
else()
  execute_process(COMMAND ${clean} "${CPACK_FIB_REPORT_date}" -u -d "${CPACK_FIB_REPORT_RELEASE_DATE}" +%s
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fib_report_refuse("The release date ${CPACK_FIB_REPORT_RELEASE_DATE} is not a date.")
  endif()
  set(origin "the release date, ${CPACK_FIB_REPORT_RELEASE_DATE}: this tree has no commit")
endif()

# A decimal count of seconds, as date +%s prints it, that the archive can
# hold: anything else is refused rather than wrapped or clamped.
string(LENGTH "${epoch}" digits)
if(NOT epoch MATCHES "^(0|[1-9][0-9]*)$" OR digits GREATER 10
    OR epoch LESS earliest OR epoch GREATER latest)
  fib_report_quote(quoted "${epoch}")
  fib_report_refuse("${origin} gives the date ${quoted}: a ${CPACK_GENERATOR} package \
needs a count of seconds since 1970-01-01 00:00:00 UTC from ${earliest} to ${latest}, \
the dates it can hold.")
endif()


# The provenance of the build type that CPack installs, unless given.
if(NOT DEFINED CPACK_FIB_REPORT_PROVENANCE)
  set(config "${CPACK_BUILD_CONFIG}")
  if(NOT config)
    set(config Release)
  endif()
  string(REPLACE "<CONFIG>" "${config}" CPACK_FIB_REPORT_PROVENANCE "${CPACK_FIB_REPORT_PROVENANCE_OF}")
endif()
if(NOT EXISTS "${CPACK_FIB_REPORT_PROVENANCE}")
  fib_report_refuse("No provenance ${CPACK_FIB_REPORT_PROVENANCE}: the software bill names what \
built the package from it. Build the program first.")
endif()

message(STATUS "Package entries dated @${epoch}, from ${origin}")
set(CPACK_FIB_REPORT_EPOCH "${epoch}")
