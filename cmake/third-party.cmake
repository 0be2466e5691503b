# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# The reader of the licence table, third-party-licences.txt. A line is read
# whole, whatever bytes it holds: file(STRINGS) cuts one at a byte outside
# ASCII, and a CMake list of lines runs on at a "[".

# fib_report_licences(FILE): the table's rows as fib_report_licence_rows,
# their numbers, and for each row N: fib_report_name_N, a package or, with
# "*" standing for a version (digits and dots), a family of them whose
# licence does not change with the version; fib_report_verdict_N, "notice"
# or "none"; fib_report_licence_N. A row of another form stops the script.
function(fib_report_licences file)
  file(READ "${file}" text)
  set(n 0)
  set(rows)
  while(text MATCHES "^([^\n]*)\n(.*)$")
    math(EXPR n "${n} + 1")
    set(row "${CMAKE_MATCH_1}")
    set(text "${CMAKE_MATCH_2}")
    if(row MATCHES "^([a-z0-9*][a-z0-9+.*-]*) (notice|none) ([^ :][^:]*): [^ ]")
      list(APPEND rows ${n})
      set(fib_report_name_${n} "${CMAKE_MATCH_1}" PARENT_SCOPE)
      set(fib_report_verdict_${n} ${CMAKE_MATCH_2} PARENT_SCOPE)
      set(fib_report_licence_${n} "${CMAKE_MATCH_3}" PARENT_SCOPE)
    elseif(NOT row MATCHES "^(#.*)?$")
      message(FATAL_ERROR "${file}, line ${n}: not \"package notice|none licence: reason\": ${row}")
    endif()
  endwhile()
  if(NOT text STREQUAL "")
    message(FATAL_ERROR "${file}: the last line has no end")
  endif()
  set(fib_report_licence_rows ${rows} PARENT_SCOPE)
endfunction()

# fib_report_row(VARIABLE PACKAGE): the number of the first row that
# judges PACKAGE, or "" if none does.
function(fib_report_row variable package)
  foreach(n IN LISTS fib_report_licence_rows)
    string(REGEX REPLACE "([+.])" "[\\1]" pattern "${fib_report_name_${n}}")
    string(REPLACE "*" "[0-9][0-9.]*" pattern "${pattern}")
    if(package MATCHES "^${pattern}$")
      set(${variable} ${n} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${variable} "" PARENT_SCOPE)
endfunction()
