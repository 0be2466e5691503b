# SPDX-License-Identifier: MIT
#
# Run by CPack after it has made the package: writes the archive again from
# the staged files so that the same commit gives the same bytes wherever and
# whenever it is built. CPack's own archive writer records the builder's
# user, the file system's directory order, the files' times and, in a ZIP,
# local time. Here every entry gets one time, owner root, modes without the
# umask, and sorted order, as the reproducible-builds recipes for tar and
# zip do; a ZIP's times are written in UTC.
#
# The time is SOURCE_DATE_EPOCH when the environment sets it, else the time
# of the last commit, else a fixed date for a tree without git.

find_program(git git)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(source "SOURCE_DATE_EPOCH")
elseif(git AND EXISTS "${CPACK_FIB_REPORT_SOURCE_DIR}/.git")
  execute_process(
    COMMAND "${git}" -C "${CPACK_FIB_REPORT_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE git_status)
  if(NOT git_status EQUAL 0)
    message(FATAL_ERROR "git cannot read the time of the last commit; "
      "set SOURCE_DATE_EPOCH to package this tree.")
  endif()
  set(source "the last commit")
else()
  set(epoch 1797724800) # 2026-12-20, the date of version 1.1.0
  set(source "no git: the date of version 1.1.0")
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"${epoch}\", not a count of seconds")
endif()
message(STATUS "Package entries dated @${epoch}, from ${source}")

# The staged tree is <parent>/<top>; the archive holds <top>/...
get_filename_component(parent "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(REMOVE "${package}")
  if(package MATCHES "\\.zip$")
    find_program(zip zip)
    if(NOT zip)
      message(FATAL_ERROR "zip not found: the ZIP is written with it (apt-get install zip)")
    endif()
    file(GLOB_RECURSE files RELATIVE "${parent}" "${CPACK_TEMPORARY_DIRECTORY}/*")
    execute_process(
      COMMAND touch -h -d "@${epoch}" ${files}
      WORKING_DIRECTORY "${parent}" COMMAND_ERROR_IS_FATAL ANY)
    set(ENV{TZ} UTC0)
    execute_process(
      COMMAND "${zip}" -q -X -D "${package}" ${files}
      WORKING_DIRECTORY "${parent}" COMMAND_ERROR_IS_FATAL ANY)
  elseif(package MATCHES "\\.tar\\.gz$")
    execute_process(
      COMMAND tar --create --format=gnu --sort=name --mtime=@${epoch}
              --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX "${top}"
      COMMAND gzip -9 -n
      OUTPUT_FILE "${package}"
      WORKING_DIRECTORY "${parent}" COMMAND_ERROR_IS_FATAL ANY)
  else()
    message(FATAL_ERROR "No reproducible form for ${package}")
  endif()
endforeach()
