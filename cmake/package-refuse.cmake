# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Included by the packaging scripts: how they stop, and how they change the
# output folder.

# fib_report_refuse(TEXT): stops packaging with TEXT (one argument, so that
# a quoted value keeps its ";"), removing the staged package and bill so
# that nothing publishes them.
function(fib_report_refuse text)
  if(CPACK_FIB_REPORT_BOM) # once the package is staged
    file(REMOVE ${CPACK_PACKAGE_FILES} "${CPACK_FIB_REPORT_BOM}")
  endif()
  message(FATAL_ERROR "${text}")
endfunction()

# fib_report_publish([ZIP BILL]): removes the release's bill, then ZIP, from
# the output folder and moves ZIP and BILL, if given, in under their names,
# the bill last: a ZIP may stand there alone, never a bill, nor a bill
# beside another's ZIP. A killed cpack must not stop it half-way: it runs in
# a session of its own, which no signal to cpack's group or terminal
# reaches, ignoring a broken pipe, under a lock on the output folder.
function(fib_report_publish)
  set(name "${CPACK_FIB_REPORT_OUTPUT_DIR}/${CPACK_PACKAGE_FILE_NAME}")
  execute_process(COMMAND "${CPACK_FIB_REPORT_setsid}" -w "${CPACK_FIB_REPORT_flock}"
    "${CPACK_FIB_REPORT_OUTPUT_DIR}" "${CPACK_FIB_REPORT_sh}" -c [[
trap '' PIPE
rm=$1 mv=$2 zip=$3 bill=$4
"$rm" -f -- "$bill" || exit 1
[ $# -eq 4 ] && exec "$rm" -f -- "$zip"
"$mv" -f -- "$5" "$zip" && "$mv" -f -- "$6" "$bill" || { "$rm" -f -- "$zip" "$bill"; exit 1; }]]
    sh "${CPACK_FIB_REPORT_rm}" "${CPACK_FIB_REPORT_mv}" "${name}.zip" "${name}.cdx.json" ${ARGN}
    RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    string(STRIP "${error}" error)
    fib_report_refuse("Cannot change the package in the output folder ${CPACK_FIB_REPORT_OUTPUT_DIR}: ${error}")
  endif()
endfunction()

# fib_report_quote(VARIABLE VALUE): VALUE as a JSON string: in double
# quotes, a backslash, a quote and each control character escaped, so that
# it reads as given (a message quotes so too).
function(fib_report_quote variable value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  foreach(code RANGE 1 31)
    string(ASCII ${code} character)
    math(EXPR high "${code} / 16")
    math(EXPR low "${code} % 16" OUTPUT_FORMAT HEXADECIMAL)
    string(REPLACE "0x" "" low "${low}")
    string(REPLACE "${character}" "\\u00${high}${low}" value "${value}")
  endforeach()
  set(${variable} "\"${value}\"" PARENT_SCOPE)
endfunction()
