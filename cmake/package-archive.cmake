# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Run by CPack after it has made the ZIP in its staging folder (the first of
# CPACK_POST_BUILD_SCRIPTS): writes it again from the staged files, since
# CPack's writer records the user, the directory order, the files' times and
# local time. Every entry gets package-inputs.cmake's date, in sorted order,
# as the reproducible-builds recipe for zip does; in UTC, to a ZIP's two
# seconds: an odd date is rounded down, never past it.

include(${CMAKE_CURRENT_LIST_DIR}/package-refuse.cmake)

list(LENGTH CPACK_PACKAGE_FILES count)
if(NOT count EQUAL 1)
  fib_report_refuse("Expected one package, CPack made: ${CPACK_PACKAGE_FILES}")
endif()
set(package "${CPACK_PACKAGE_FILES}")
set(CPACK_FIB_REPORT_PACKAGE "${package}")
string(REGEX REPLACE "[.]zip$" ".cdx.json" CPACK_FIB_REPORT_BOM "${package}")
file(REMOVE "${CPACK_FIB_REPORT_BOM}") # an earlier run's
get_filename_component(parent "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)

# Runs one pipeline with an emptied environment, in UTC and the C locale, in
# the folder that holds the staged tree.
set(clean "${CPACK_FIB_REPORT_env}" -i TZ=UTC0 LC_ALL=C)
macro(fib_report_run what)
  execute_process(${ARGN}
    WORKING_DIRECTORY "${parent}"
    RESULTS_VARIABLE statuses ERROR_VARIABLE errors)
  foreach(status IN LISTS statuses)
    if(NOT status EQUAL 0)
      fib_report_refuse("${what} failed (${statuses}): ${errors}")
    endif()
  endforeach()
endmacro()

# zip rounds an odd second up, past the date: give it an even one.
math(EXPR even "${CPACK_FIB_REPORT_EPOCH} - ${CPACK_FIB_REPORT_EPOCH} % 2")
fib_report_run("Dating the staged files"
  COMMAND ${clean} "${CPACK_FIB_REPORT_find}" "${top}" -exec
          "${CPACK_FIB_REPORT_touch}" -h -d "@${even}" {} +)
fib_report_run("Writing the ZIP"
  COMMAND ${clean} "${CPACK_FIB_REPORT_find}" "${top}" -type f
  COMMAND ${clean} "${CPACK_FIB_REPORT_sort}"
  COMMAND ${clean} "${CPACK_FIB_REPORT_zip}" -q -X -D -@ "${package}.new")
file(RENAME "${package}.new" "${package}")
