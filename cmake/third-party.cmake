# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# The reader of the provenance and of the licence table. A line is read
# whole, whatever bytes it holds: file(STRINGS) cuts one at a byte outside
# ASCII, and a CMake list of lines runs on at a "[".

# fib_report_read(PREFIX FILE): FILE's lines as PREFIX_1, PREFIX_2, ...,
# and their numbers as the list PREFIX.
function(fib_report_read prefix file)
  file(READ "${file}" text)
  set(n 0)
  while(text MATCHES "^([^\n]*)\n(.*)$")
    math(EXPR n "${n} + 1")
    set(${prefix}_${n} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    list(APPEND numbers ${n})
    set(text "${CMAKE_MATCH_2}")
  endwhile()
  if(NOT text STREQUAL "")
    message(FATAL_ERROR "${file}: the last line has no end")
  endif()
  set(${prefix} ${numbers} PARENT_SCOPE)
endfunction()

# fib_report_provenance(FILE): the lines "ROLE PACKAGE VERSION PATH" as
# fib_report_role_N, _package_N, _version_N and _path_N (all after the third
# space) for each N of fib_report_lines; a line of another form stops it.
function(fib_report_provenance file)
  fib_report_read(line "${file}")
  set(numbers)
  foreach(n IN LISTS line)
    if(line_${n} MATCHES "^([a-z-]+) ([^ ]+) ([^ ]+) (/.*)$")
      list(APPEND numbers ${n})
      set(fib_report_role_${n} "${CMAKE_MATCH_1}" PARENT_SCOPE)
      set(fib_report_package_${n} "${CMAKE_MATCH_2}" PARENT_SCOPE)
      set(fib_report_version_${n} "${CMAKE_MATCH_3}" PARENT_SCOPE)
      set(fib_report_path_${n} "${CMAKE_MATCH_4}" PARENT_SCOPE)
    elseif(NOT line_${n} MATCHES "^(type|flag) ")
      message(FATAL_ERROR "${file}, line ${n}: not \"ROLE PACKAGE VERSION PATH\": ${line_${n}}")
    endif()
  endforeach()
  set(fib_report_lines ${numbers} PARENT_SCOPE)
endfunction()

# fib_report_licences(FILE): the licence table as fib_report_verdict_PACKAGE
# ("notice" or "none") and fib_report_licence_PACKAGE; a row of another form
# stops the script.
function(fib_report_licences file)
  fib_report_read(row "${file}")
  foreach(n IN LISTS row)
    if(row_${n} MATCHES "^([a-z0-9][a-z0-9+.-]*) (notice|none) ([^ :][^:]*): [^ ]")
      set(fib_report_verdict_${CMAKE_MATCH_1} ${CMAKE_MATCH_2} PARENT_SCOPE)
      set(fib_report_licence_${CMAKE_MATCH_1} "${CMAKE_MATCH_3}" PARENT_SCOPE)
    elseif(NOT row_${n} MATCHES "^(#.*)?$")
      message(FATAL_ERROR "${file}, line ${n}: not \"package notice|none licence: reason\": ${row_${n}}")
    endif()
  endforeach()
endfunction()
