# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Writes a package's software bill, CycloneDX 1.6 JSON: run by CPack after
# package-archive.cmake for the ZIP, and by debian/rules with cmake -P for
# the .deb, with -D PROVENANCE, LICENCES, EXECUTABLE (the program as
# packaged), PACKAGE, NAME, VERSION and OUTPUT, dated SOURCE_DATE_EPOCH.
# The program, with its executable's SHA-256; the Debian packages whose
# code the link put in (the provenance's "linked" lines), licences from
# third-party-licences.txt; the libraries that its import table names
# (objdump -p), as the package of the link's file of that name, or else
# unversioned, from the system. Scope "required" is the schema's for all
# that runs; fib-report:shipped says what the package holds. The tools'
# packages are its formulation. It names no host, path, user or clock: its
# date is the package's, and its serial number the name-based UUID of the
# package's SHA-256.

include(${CMAKE_CURRENT_LIST_DIR}/dpkg.cmake)

if(CPACK_GENERATOR)
  set(PROVENANCE "${CPACK_FIB_REPORT_PROVENANCE}")
  set(LICENCES "${CPACK_FIB_REPORT_LICENCES}")
  set(EXECUTABLE "${CPACK_TEMPORARY_DIRECTORY}/${CPACK_FIB_REPORT_EXECUTABLE}")
  set(PACKAGE "${CPACK_FIB_REPORT_PACKAGE}")
  set(NAME "${CPACK_PACKAGE_NAME}")
  set(VERSION "${CPACK_PACKAGE_VERSION}")
  set(OUTPUT "${CPACK_FIB_REPORT_BOM}")
  set(OBJDUMP "${CPACK_FIB_REPORT_OBJDUMP}")
  set(epoch "${CPACK_FIB_REPORT_EPOCH}")
  if(NOT EXISTS "${PACKAGE}") # CPack runs each script, whatever failed before
    fib_report_refuse("Packaging failed before the software bill: no ${PACKAGE}.")
  endif()
else()
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT OBJDUMP)
    set(OBJDUMP objdump)
  endif()
  foreach(name PROVENANCE LICENCES EXECUTABLE PACKAGE NAME VERSION OUTPUT)
    if(NOT ${name})
      message(FATAL_ERROR "usage: cmake -D PROVENANCE=... -D LICENCES=... -D EXECUTABLE=... \
-D PACKAGE=... -D NAME=... -D VERSION=... -D OUTPUT=... -P package-bom.cmake: no ${name}")
    endif()
  endforeach()
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "The software bill is dated SOURCE_DATE_EPOCH, which is not set.")
  endif()
endif()
file(STRINGS /etc/os-release distro REGEX "^VERSION_ID=\"?[0-9]+\"?$")
string(REGEX REPLACE "^VERSION_ID=\"?([0-9]+)\"?$" "debian-\\1" distro "${distro}")
execute_process(COMMAND ${fib_report_dpkg} "${OBJDUMP}" -p "${EXECUTABLE}"
  OUTPUT_VARIABLE headers ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT distro)
  fib_report_refuse("The software bill needs the imports of ${EXECUTABLE} \
(${OBJDUMP} -p: ${status} ${errors}) and the Debian release's VERSION_ID.")
endif()
string(REGEX MATCHALL "\n[ \t]*(NEEDED|DLL Name:)[ \t]+[^ \t\n]+" imports "${headers}")
list(TRANSFORM imports REPLACE "^\n[ \t]*(NEEDED|DLL Name:)[ \t]+" "")
file(STRINGS "${LICENCES}" rows REGEX "^[^#]")
foreach(row IN LISTS rows)
  string(REGEX MATCH "^([^ ]+) [a-z]+ ([^:]+): " row "${row}")
  fib_report_quote(licence_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()

# What went into the program, what it loads, and what built it.
file(STRINGS "${PROVENANCE}" provenance REGEX "^[a-z-]+ [^ ]+ [^ ]+ /")
foreach(line IN LISTS provenance)
  if(line MATCHES "^[a-z-]+ - - (.*)$")
    fib_report_refuse("No Debian package owns ${CMAKE_MATCH_1}: the software bill could not name it.")
  endif()
  string(REGEX MATCH "^([^ ]+) ([^ ]+) [^ ]+ .*/([^/]+)$" line "${line}")
  list(APPEND role_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  set(package_of_${CMAKE_MATCH_3}_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()
set(role_tools ${role_cmake} ${role_tool})
foreach(library IN LISTS imports)
  if(NOT DEFINED package_of_${library}_link)
    set(package_of_${library}_link "${library}") # the system's
  endif()
  list(APPEND role_loaded "${package_of_${library}_link}")
endforeach()
foreach(role linked loaded tools)
  list(REMOVE_DUPLICATES role_${role})
  list(SORT role_${role})
endforeach()
list(REMOVE_ITEM role_loaded ${role_linked})

# fib_report_component(PACKAGE TYPE SHIPPED): a Debian package, or with
# SHIPPED false a system library, among the components that the program
# needs; with SHIPPED "", among the build's. A package URL percent-encodes
# "+" and ":", which a Debian name or version may hold and a purl's not.
function(fib_report_component package type shipped)
  string(REGEX REPLACE ":.*" "" name "${package}")
  string(REPLACE ":" "/" key "${package}")
  set(version "${fib_report_version_${key}}")
  string(REPLACE "+" "%2B" purl "${name}@${version}")
  string(REPLACE ":" "%3A" purl "${purl}")
  set(ref "\"pkg:deb/debian/${purl}?arch=${fib_report_architecture_${key}}&distro=${distro}\"")
  set(members "\"name\": \"${name}\", \"version\": \"${version}\", \"purl\": ${ref}")
  if(shipped STREQUAL "false" AND NOT version)
    fib_report_quote(ref "${package}")
    set(members "\"name\": ${ref}")
  elseif(package STREQUAL "-" OR NOT version OR (NOT shipped STREQUAL "" AND NOT DEFINED licence_${name}))
    fib_report_refuse("The software bill cannot name ${package}: it names Debian packages, with \
their licences in ${LICENCES}, and libraries of the system.")
  elseif(NOT shipped STREQUAL "")
    string(APPEND members ", \"licenses\": [{\"expression\": ${licence_${name}}}]")
  endif()
  if(shipped STREQUAL "")
    set(formulation "${formulation}      {\"type\": \"${type}\", ${members}},\n" PARENT_SCOPE)
    return()
  endif()
  set(components "${components}    {\"type\": \"${type}\", \"bom-ref\": ${ref}, ${members}, \"scope\": \
\"required\", \"properties\": [{\"name\": \"fib-report:shipped\", \"value\": \"${shipped}\"}]},\n" PARENT_SCOPE)
  set(refs "${refs}${ref}, " PARENT_SCOPE)
endfunction()
foreach(package IN LISTS role_linked)
  fib_report_component("${package}" library true)
endforeach()
foreach(package IN LISTS role_loaded)
  fib_report_component("${package}" library false)
endforeach()
foreach(package IN LISTS role_tools)
  fib_report_component("${package}" application "")
endforeach()

set(ENV{SOURCE_DATE_EPOCH} "${epoch}") # the date of string(TIMESTAMP)
string(TIMESTAMP date "%Y-%m-%dT%H:%M:%SZ" UTC)
file(SHA256 "${PACKAGE}" package_sum)
string(UUID serial NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8 NAME "${package_sum}" TYPE SHA1)
file(SHA256 "${EXECUTABLE}" sum)
foreach(list components formulation refs)
  string(REGEX REPLACE ",[ \n]*$" "" ${list} "${${list}}")
endforeach()
set(name "\"${NAME}\"")
file(WRITE "${OUTPUT}.new" "{
  \"$schema\": \"http://cyclonedx.org/schema/bom-1.6.schema.json\",
  \"bomFormat\": \"CycloneDX\", \"specVersion\": \"1.6\", \"serialNumber\": \"urn:uuid:${serial}\", \"version\": 1,
  \"metadata\": {\"timestamp\": \"${date}\", \"component\": {\"type\": \"application\", \"bom-ref\": ${name}, \
\"name\": ${name}, \"version\": \"${VERSION}\", \"licenses\": [{\"expression\": \"MIT\"}], \
\"hashes\": [{\"alg\": \"SHA-256\", \"content\": \"${sum}\"}]}},
  \"components\": [\n${components}\n  ],
  \"dependencies\": [{\"ref\": ${name}, \"dependsOn\": [${refs}]}],
  \"formulation\": [{\"bom-ref\": \"build\", \"components\": [\n${formulation}\n  ]}]
}
")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
message(STATUS "Software bill: ${OUTPUT}")
