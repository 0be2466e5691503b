# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Included by the packaging scripts: how they stop.

# fib_report_refuse(TEXT): stops packaging with TEXT, after removing what
# this run has written under the release's names, so that a failure at any
# stage leaves nothing there (package-inputs.cmake has removed an earlier
# run's files before anything was written). TEXT is one argument, so that
# a quoted value keeps its ";".
function(fib_report_refuse text)
  file(REMOVE ${CPACK_FIB_REPORT_OUTPUTS} ${CPACK_PACKAGE_FILES})
  foreach(file IN LISTS CPACK_FIB_REPORT_OUTPUTS CPACK_PACKAGE_FILES)
    file(REMOVE "${file}.new")
  endforeach()
  message(FATAL_ERROR "${text}")
endfunction()

# fib_report_quote(VARIABLE VALUE): VALUE in double quotes, as it was given
# whatever it holds: a backslash, a double quote and control characters are
# escaped as in C, so that a newline cannot pass for the end of the value.
function(fib_report_quote variable value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  string(REPLACE "\t" "\\t" value "${value}")
  set(${variable} "\"${value}\"" PARENT_SCOPE)
endfunction()
