# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# The Windows package: a ZIP with a software bill beside it, the same bytes
# wherever and whenever it is packaged, through the scripts below (their
# headers say how). The Linux program is packaged by debian/rules.

set(CPACK_GENERATOR ZIP)
set(CPACK_FIB_REPORT_EXECUTABLE fib-report.exe)
set(CPACK_SOURCE_GENERATOR "")

# The dates, in seconds since 1970 (UTC), that a ZIP can hold: its DOS time
# runs from 1980-01-01 to 2107-12-31.
set(CPACK_FIB_REPORT_DATES 315532800 4354819199)

set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package-inputs.cmake)
set(CPACK_POST_BUILD_SCRIPTS
  ${CMAKE_CURRENT_LIST_DIR}/package-archive.cmake
  ${CMAKE_CURRENT_LIST_DIR}/package-bom.cmake)
set(CPACK_FIB_REPORT_OBJDUMP ${CMAKE_OBJDUMP})
set(CPACK_FIB_REPORT_RELEASE_TIME ${FIB_REPORT_RELEASE_TIME})
# The provenance of each build type (cmake_install.cmake installs Release
# from a multi-config tree, if not told otherwise).
string(REPLACE "$<CONFIG>" "<CONFIG>" CPACK_FIB_REPORT_PROVENANCE_OF "${FIB_REPORT_PROVENANCE}")
include(CPack)
