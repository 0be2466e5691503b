# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Writes the README as it is installed, in the build tree: a user of the
# package has the files installed beside it, not the source, so its links
# to other files of the source go. A link to the source of a document
# ("source") goes with the punctuation around it; any other becomes its
# text. Links to the web and within the README stay.
#
# in:  fib_report_docs, the files installed beside the README
# out: ${CMAKE_CURRENT_BINARY_DIR}/README.md

set(readme ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme})
file(READ ${readme} text)
string(REGEX MATCHALL "\\[[^]]*\\]\\([^)]*\\)" links "${text}")
foreach(link IN LISTS links)
  string(REGEX REPLACE "^\\[([^]]*)\\].*" "\\1" label "${link}")
  string(REGEX REPLACE "^[^(]*\\(([^)#]*).*" "\\1" target "${link}")
  if(target STREQUAL "" OR target MATCHES "^[A-Za-z][A-Za-z0-9+.-]*:"
     OR target IN_LIST fib_report_docs)
    continue()
  endif()
  if(label STREQUAL "source")
    string(REPLACE " (${link})" "" text "${text}")
    string(REPLACE "\n(${link}) " "\n" text "${text}")
    string(REPLACE "; ${link}" "" text "${text}")
  endif()
  string(REPLACE "${link}" "${label}" text "${text}")
endforeach()

set(installed_readme ${CMAKE_CURRENT_BINARY_DIR}/README.md)
set(old "")
if(EXISTS ${installed_readme})
  file(READ ${installed_readme} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${installed_readme} "${text}")
endif()
