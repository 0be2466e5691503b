# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Run by CPack after the bill (the last of CPACK_POST_BUILD_SCRIPTS): puts
# the staged package and bill into the output folder together, or neither
# if either is missing. The package goes as a copy, which CPack's own copy
# (into its staging folder, package-inputs.cmake) reads after this.

include(${CMAKE_CURRENT_LIST_DIR}/package-refuse.cmake)

file(COPY_FILE "${CPACK_FIB_REPORT_PACKAGE}" "${CPACK_FIB_REPORT_PACKAGE}.published")
fib_report_publish("${CPACK_FIB_REPORT_PACKAGE}.published" "${CPACK_FIB_REPORT_BOM}")
message(STATUS "Published: ${CPACK_FIB_REPORT_OUTPUT_DIR}/${CPACK_PACKAGE_FILE_NAME}.zip and .cdx.json")
