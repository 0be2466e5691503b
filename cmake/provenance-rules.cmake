# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# The target "provenance": provenance.cmake records what built the program
# in fib-report.provenance, beside it, and third-party-notices.cmake the
# notices that the licences of the code linked in ask for. The ZIP ships
# them, so a Windows build makes them after each link; on Linux nothing
# linked in asks for one (the step stops if that changes), and only
# debian/rules and the tests make it: a plain build needs no dpkg.

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" OR APPLE)
  return() # no GNU link map
endif()
set(dir ${CMAKE_BINARY_DIR})
if(multi_config)
  string(APPEND dir "/$<CONFIG>")
endif()
set(FIB_REPORT_PROVENANCE ${dir}/fib-report.provenance)
set(FIB_REPORT_NOTICES ${dir}/THIRD-PARTY-NOTICES.txt)
set(FIB_REPORT_LICENCES ${PROJECT_SOURCE_DIR}/cmake/third-party-licences.txt)

# The step's settings, for each build type: a file rather than arguments,
# so that a test can run the step again with one of them changed.
set(settings)
macro(fib_report_setting name)
  string(APPEND settings "fib_report_setting(${name} [==[${ARGN}]==])\n")
endmacro()
fib_report_setting(TYPE $<CONFIG>)
fib_report_setting(OUTPUT ${FIB_REPORT_PROVENANCE})
fib_report_setting(CMAKE ${CMAKE_COMMAND})
fib_report_setting(BUILD_TOOL ${CMAKE_MAKE_PROGRAM})
fib_report_setting(COMPILER ${CMAKE_CXX_COMPILER})
fib_report_setting(TOOLS $<$<BOOL:${WIN32}>:${CMAKE_RC_COMPILER}>
  $<TARGET_PROPERTY:fib-report,CXX_COMPILER_LAUNCHER> $<TARGET_PROPERTY:fib-report,CXX_LINKER_LAUNCHER>)
fib_report_setting(MAP ${dir}/fib-report.map)
fib_report_setting(SOURCE ${PROJECT_SOURCE_DIR}/src/main.cpp)
set(target_definitions $<TARGET_PROPERTY:fib-report,COMPILE_DEFINITIONS>)
fib_report_setting(OPTIONS ${CMAKE_CXX17_STANDARD_COMPILE_OPTION}
  $<TARGET_PROPERTY:fib-report,COMPILE_OPTIONS>
  $<$<BOOL:${target_definitions}>:-D$<JOIN:${target_definitions},$<SEMICOLON>-D>>)
fib_report_setting(BUILD_DIR ${CMAKE_BINARY_DIR})
fib_report_setting(TREES ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
set(types ${CMAKE_CONFIGURATION_TYPES} ${CMAKE_BUILD_TYPE})
list(REMOVE_DUPLICATES types)
foreach(name CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS)
  fib_report_setting(${name} ${${name}})
  foreach(type IN LISTS types)
    string(TOUPPER "${type}" type)
    fib_report_setting(${name}_${type} ${${name}_${type}})
  endforeach()
endforeach()
set(FIB_REPORT_PROVENANCE_SETTINGS ${CMAKE_BINARY_DIR}/CMakeFiles/fib-report-provenance-$<CONFIG>.cmake)
file(GENERATE OUTPUT ${FIB_REPORT_PROVENANCE_SETTINGS} CONTENT "${settings}" TARGET fib-report)

set(provenance ${CMAKE_COMMAND} -D SETTINGS=${FIB_REPORT_PROVENANCE_SETTINGS}
  -P ${PROJECT_SOURCE_DIR}/cmake/provenance.cmake)
add_custom_command(OUTPUT ${FIB_REPORT_PROVENANCE} ${FIB_REPORT_NOTICES}
  COMMAND ${provenance}
  COMMAND ${CMAKE_COMMAND} -D PROVENANCE=${FIB_REPORT_PROVENANCE}
          -D TABLE=${FIB_REPORT_LICENCES} -D PROGRAM=$<TARGET_FILE_NAME:fib-report>
          -D OUTPUT=${FIB_REPORT_NOTICES} -D NEWLINE=$<IF:$<BOOL:${WIN32}>,CRLF,LF>
          -D SHIPPED=${WIN32}
          -P ${PROJECT_SOURCE_DIR}/cmake/third-party-notices.cmake
  DEPENDS fib-report ${FIB_REPORT_PROVENANCE_SETTINGS} ${FIB_REPORT_LICENCES}
          ${PROJECT_SOURCE_DIR}/cmake/provenance.cmake ${PROJECT_SOURCE_DIR}/cmake/dpkg.cmake
          ${PROJECT_SOURCE_DIR}/cmake/third-party-notices.cmake ${PROJECT_SOURCE_DIR}/cmake/third-party.cmake
  COMMENT "Recording what built fib-report, and the notices of its third-party code"
  VERBATIM)
set(all)
if(WIN32)
  set(all ALL)
endif()
add_custom_target(provenance ${all} DEPENDS ${FIB_REPORT_PROVENANCE} ${FIB_REPORT_NOTICES})
