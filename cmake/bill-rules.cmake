# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# What the notices and the software bill read of a build: its link map,
# beside the program, and fib-report-bill.cmake there, which names the
# tools that built it. The target "notices" writes THIRD-PARTY-NOTICES.txt
# (third-party-notices.cmake says what it holds). The ZIP ships it, so a
# Windows build makes it after each link; on Linux nothing linked in asks
# for one (the step stops if that changes), and only debian/rules and the
# tests make it: a plain build needs no dpkg.

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" OR APPLE)
  return() # no GNU link map
endif()
set(dir ${CMAKE_BINARY_DIR})
if(multi_config)
  string(APPEND dir "/$<CONFIG>")
endif()
set(FIB_REPORT_MAP ${dir}/fib-report.map)
set(FIB_REPORT_BILL_SETTINGS ${dir}/fib-report-bill.cmake)
set(FIB_REPORT_NOTICES ${dir}/THIRD-PARTY-NOTICES.txt)
set(FIB_REPORT_LICENCES ${PROJECT_SOURCE_DIR}/cmake/third-party-licences.txt)
file(GENERATE OUTPUT ${FIB_REPORT_BILL_SETTINGS} CONTENT
"set(MAP [==[${FIB_REPORT_MAP}]==])
set(COMPILER [==[${CMAKE_CXX_COMPILER}]==])
set(TOOLS [==[${CMAKE_COMMAND};${CMAKE_MAKE_PROGRAM};$<$<BOOL:${WIN32}>:${CMAKE_RC_COMPILER}>]==])
set(SOURCE_DIR [==[${PROJECT_SOURCE_DIR}]==])
")

add_custom_command(OUTPUT ${FIB_REPORT_NOTICES}
  COMMAND ${CMAKE_COMMAND} -D MAP=${FIB_REPORT_MAP}
          -D TABLE=${FIB_REPORT_LICENCES} -D PROGRAM=$<TARGET_FILE_NAME:fib-report>
          -D OUTPUT=${FIB_REPORT_NOTICES} -D SHIPPED=${WIN32}
          -P ${PROJECT_SOURCE_DIR}/cmake/third-party-notices.cmake
  DEPENDS fib-report ${FIB_REPORT_LICENCES} ${PROJECT_SOURCE_DIR}/cmake/dpkg.cmake
          ${PROJECT_SOURCE_DIR}/cmake/third-party-notices.cmake ${PROJECT_SOURCE_DIR}/cmake/third-party.cmake
  COMMENT "Writing the notices of the third-party code in fib-report"
  VERBATIM)
if(WIN32)
  set(all ALL)
endif()
add_custom_target(notices ${all} DEPENDS ${FIB_REPORT_NOTICES})
