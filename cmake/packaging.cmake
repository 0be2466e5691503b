# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# The packages: a ZIP on Windows, a TGZ on Linux, each with a build record
# and a software bill beside it, and the source package (package_source), a
# TGZ of the last commit, each the same bytes wherever and whenever it is
# packaged, through the four scripts below (their headers say how).

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_FIB_REPORT_EXECUTABLE fib-report.exe)
  set(CPACK_FIB_REPORT_ARCHITECTURE win32)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_FIB_REPORT_EXECUTABLE ${CMAKE_INSTALL_BINDIR}/fib-report)
endif()
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})

# The dates, in seconds since 1970 (UTC), that each archive can hold: a
# ZIP's DOS time runs from 1980-01-01 to 2107-12-31, and a tar header holds
# 11 octal digits, up to 2242-03-16 12:56:31.
set(CPACK_FIB_REPORT_DATES_ZIP 315532800 4354819199)
set(CPACK_FIB_REPORT_DATES_TGZ 0 8589934591)
set(FIB_REPORT_PACKAGE_DATES ${CPACK_FIB_REPORT_DATES_${CPACK_GENERATOR}}) # for the tests

set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package-inputs.cmake)
set(CPACK_POST_BUILD_SCRIPTS
  ${CMAKE_CURRENT_LIST_DIR}/package-archive.cmake
  ${CMAKE_CURRENT_LIST_DIR}/package-record.cmake
  ${CMAKE_CURRENT_LIST_DIR}/package-bom.cmake)
set(CPACK_FIB_REPORT_OBJDUMP ${CMAKE_OBJDUMP})
set(CPACK_FIB_REPORT_LICENCES ${FIB_REPORT_LICENCES})
set(CPACK_FIB_REPORT_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_FIB_REPORT_RELEASE_DATE ${FIB_REPORT_RELEASE_DATE})
# The provenance of each build type (cmake_install.cmake installs Release
# from a multi-config tree, if not told otherwise).
string(REPLACE "$<CONFIG>" "<CONFIG>" CPACK_FIB_REPORT_PROVENANCE_OF "${FIB_REPORT_PROVENANCE}")
include(CPack)
