# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Writes the README as it is installed into the build tree, with
# fib_report_docs, the files shipped beside it, each as SOURCE=SHIPPED (its
# names in the source and beside the README): a user has those, not the
# source. A link to one takes its name there (its text too, if that was
# the name); a link to a document's source ("source") goes with the
# punctuation around it; any other link to a file becomes its text. Links
# to the web and within the README stay.

set(readme ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme})
file(READ ${readme} text)
set(shipped)
foreach(doc IN LISTS fib_report_docs)
  string(REGEX REPLACE "=.*" "" source "${doc}")
  string(REGEX REPLACE ".*=" "" name "${doc}")
  string(REPLACE "[${source}](${source})" "[${name}](${name})" text "${text}")
  string(REPLACE "](${source})" "](${name})" text "${text}")
  list(APPEND shipped ${name})
endforeach()
string(REGEX MATCHALL "\\[[^]]*\\]\\([^)]*\\)" links "${text}")
foreach(link IN LISTS links)
  string(REGEX REPLACE "^\\[([^]]*)\\].*" "\\1" label "${link}")
  string(REGEX REPLACE "^[^(]*\\(([^)#]*).*" "\\1" target "${link}")
  if(target STREQUAL "" OR target MATCHES "^[A-Za-z][A-Za-z0-9+.-]*:"
     OR target IN_LIST shipped)
    continue()
  endif()
  if(label STREQUAL "source")
    string(REPLACE " (${link})" "" text "${text}")
    string(REPLACE "\n(${link}) " "\n" text "${text}")
    string(REPLACE "; ${link}" "" text "${text}")
  endif()
  string(REPLACE "${link}" "${label}" text "${text}")
endforeach()

# Rewritten only when it changes: cmake --install goes by its time.
set(installed_readme ${CMAKE_CURRENT_BINARY_DIR}/README.md)
set(old "")
if(EXISTS ${installed_readme})
  file(READ ${installed_readme} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${installed_readme} "${text}")
endif()
