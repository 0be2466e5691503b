# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Writes a package's software bill, CycloneDX 1.6 JSON: run by CPack after
# package-archive.cmake, then publishing the ZIP with it, and by debian/rules
# for the .deb (cmake -D PROVENANCE=... -D EXECUTABLE=<the program as
# packaged> -D PACKAGE=<the .deb> -D OBJDUMP=... -D OUTPUT=... -P
# package-bom.cmake). No host, path, user or clock: its date is
# SOURCE_DATE_EPOCH, its serial number a name-based UUID of the package's SHA-256.

cmake_minimum_required(VERSION 3.19)
include(${CMAKE_CURRENT_LIST_DIR}/dpkg.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/third-party.cmake)

if(CPACK_GENERATOR)
  set(PROVENANCE "${CPACK_FIB_REPORT_PROVENANCE}")
  set(EXECUTABLE "${CPACK_TEMPORARY_DIRECTORY}/${CPACK_FIB_REPORT_EXECUTABLE}")
  set(PACKAGE "${CPACK_FIB_REPORT_PACKAGE}")
  set(OUTPUT "${CPACK_FIB_REPORT_BOM}")
  set(OBJDUMP "${CPACK_FIB_REPORT_OBJDUMP}")
  set(epoch "${CPACK_FIB_REPORT_EPOCH}")
  set(fields "Package: ${CPACK_PACKAGE_NAME}\nVersion: ${CPACK_PACKAGE_VERSION}\n")
  if(NOT EXISTS "${PACKAGE}") # CPack runs each script, whatever failed before
    fib_report_refuse("Packaging failed before the software bill: no ${PACKAGE}.")
  endif()
else()
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  execute_process(COMMAND ${fib_report_dpkg} dpkg-deb --field "${PACKAGE}" Package Version Architecture
    OUTPUT_VARIABLE fields ERROR_QUIET)
  if(NOT epoch MATCHES "^[0-9]+$" OR NOT PROVENANCE OR NOT EXECUTABLE OR NOT OBJDUMP OR NOT OUTPUT
      OR NOT fields MATCHES "\nArchitecture: ")
    message(FATAL_ERROR "usage: SOURCE_DATE_EPOCH=... cmake -D PROVENANCE=... -D EXECUTABLE=... \
-D PACKAGE=<a .deb> -D OBJDUMP=... -D OUTPUT=... -P package-bom.cmake")
  endif()
endif()
string(REGEX MATCH "^Package: ([^\n]+)\nVersion: ([^\n]+)\n(Architecture: ([^\n]+)\n)?$" fields "${fields}")
set(name "${CMAKE_MATCH_1}")
set(version "${CMAKE_MATCH_2}")
set(architecture "${CMAKE_MATCH_4}") # the .deb's; none for the ZIP
file(STRINGS /etc/os-release distro REGEX "^VERSION_ID=\"?[0-9]+\"?$")
string(REGEX REPLACE "^VERSION_ID=\"?([0-9]+)\"?$" "debian-\\1" distro "${distro}")
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../debian/control" maintainer REGEX "^Maintainer: " ENCODING UTF-8)
execute_process(COMMAND ${fib_report_dpkg} "${OBJDUMP}" -p "${EXECUTABLE}"
  OUTPUT_VARIABLE headers ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT distro OR NOT maintainer MATCHES "^Maintainer: ([^<>]+) <([^<>]+)>$")
  fib_report_refuse("The software bill needs the imports of ${EXECUTABLE} \
(${OBJDUMP} -p: ${status} ${errors}), the Debian release's VERSION_ID and debian/control's Maintainer.")
endif()
fib_report_quote(who "${CMAKE_MATCH_1}")
fib_report_quote(email "${CMAKE_MATCH_2}")
string(REGEX MATCHALL "\n[ \t]*(NEEDED|DLL Name:)[ \t]+[^ \t\n]+" imports "${headers}")
list(TRANSFORM imports REPLACE "^\n[ \t]*(NEEDED|DLL Name:)[ \t]+" "")
fib_report_licences("${CMAKE_CURRENT_LIST_DIR}/third-party-licences.txt")

# fib_report_purl(VARIABLE NAME VERSION ARCHITECTURE): a Debian package's
# URL, which percent-encodes the "+" and ":" that a Debian name or version
# may hold and a purl's may not.
function(fib_report_purl variable name version architecture)
  string(REPLACE "+" "%2B" purl "${name}@${version}")
  string(REPLACE ":" "%3A" purl "${purl}")
  set(${variable} "pkg:deb/debian/${purl}?arch=${architecture}&distro=${distro}" PARENT_SCOPE)
endfunction()
set(purl "pkg:generic/${name}@${version}?os=${CPACK_SYSTEM_NAME}")
if(architecture)
  fib_report_purl(purl "${name}" "${version}" "${architecture}")
endif()

# What went into the program, what it loads, and what built it.
fib_report_provenance("${PROVENANCE}")
foreach(n IN LISTS fib_report_lines)
  set(package "${fib_report_package_${n}}")
  if(package STREQUAL "-")
    fib_report_refuse("No Debian package owns ${fib_report_path_${n}}: the software bill could not name it.")
  endif()
  list(APPEND role_${fib_report_role_${n}} "${package}")
  get_filename_component(file "${fib_report_path_${n}}" NAME)
  if(fib_report_role_${n} STREQUAL "link" AND file IN_LIST imports)
    set("package_of_${file}" "${package}")
  endif()
endforeach()
set(role_tools ${role_cmake} ${role_tool})
set(system) # the libraries of Windows
foreach(library IN LISTS imports)
  if(DEFINED "package_of_${library}")
    list(APPEND role_loaded "${package_of_${library}}")
  elseif(headers MATCHES "file format pei-")
    list(APPEND system "${library}")
  else()
    fib_report_refuse("The software bill cannot name ${library}: no Debian package has it.")
  endif()
endforeach()
foreach(role linked loaded tools)
  list(REMOVE_DUPLICATES role_${role})
  list(SORT role_${role})
endforeach()
list(REMOVE_ITEM role_loaded ${role_linked})

# The components, and the tools as the formulation.
set(required "\"scope\": \"required\", \"properties\": [{\"name\": \"fib-report:shipped\", \"value\"")
# fib_report_package(PACKAGE): its JSON "name", "version", "purl" in members,
# its name in deb, its purl in ref.
macro(fib_report_package package)
  string(REGEX REPLACE ":.*" "" deb "${package}")
  string(REPLACE ":" "/" key "${package}")
  fib_report_purl(ref "${deb}" "${fib_report_version_${key}}" "${fib_report_architecture_${key}}")
  set(members "\"name\": \"${deb}\", \"version\": \"${fib_report_version_${key}}\", \"purl\": \"${ref}\"")
  if(NOT fib_report_version_${key} OR (licensed AND NOT DEFINED fib_report_licence_${deb}))
    fib_report_refuse("The software bill cannot name ${package}: it names Debian packages, with \
their licences in third-party-licences.txt, and libraries of the system.")
  endif()
endmacro()
set(formulation)
set(licensed FALSE)
foreach(package IN LISTS role_tools)
  fib_report_package("${package}")
  string(APPEND formulation "      {\"type\": \"application\", ${members}},\n")
endforeach()
set(components)
set(refs)
set(licensed TRUE)
foreach(package IN LISTS role_linked role_loaded)
  fib_report_package("${package}")
  set(shipped false)
  if(package IN_LIST role_linked)
    set(shipped true)
  endif()
  fib_report_quote(licence "${fib_report_licence_${deb}}")
  string(APPEND components "    {\"type\": \"library\", \"bom-ref\": \"${ref}\", ${members}, \
\"licenses\": [{\"expression\": ${licence}}], ${required}: \"${shipped}\"}]},\n")
  string(APPEND refs "\"${ref}\", ")
endforeach()
if(system)
  string(APPEND components "    {\"type\": \"operating-system\", \"bom-ref\": \"windows\", \
\"name\": \"Windows\", ${required}: \"false\"}], \"components\": [\n")
  foreach(library IN LISTS system)
    fib_report_quote(ref "${library}")
    string(APPEND components "      {\"type\": \"library\", \"bom-ref\": ${ref}, \"name\": ${ref}, \
${required}: \"false\"}]},\n")
    string(APPEND refs "${ref}, ")
  endforeach()
  string(REGEX REPLACE ",\n$" "\n    ]}" components "${components}")
endif()

set(ENV{SOURCE_DATE_EPOCH} "${epoch}") # the date of string(TIMESTAMP)
string(TIMESTAMP date "%Y-%m-%dT%H:%M:%SZ" UTC)
file(SHA256 "${PACKAGE}" package_sum)
string(UUID serial NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8 NAME "${package_sum}" TYPE SHA1)
file(SHA256 "${EXECUTABLE}" sum)
foreach(list components formulation refs)
  string(REGEX REPLACE ",[ \n]*$" "" ${list} "${${list}}")
endforeach()
set(supplier "{\"name\": ${who}, \"contact\": [{\"email\": ${email}}]}")
file(WRITE "${OUTPUT}.new" "{
  \"$schema\": \"http://cyclonedx.org/schema/bom-1.6.schema.json\",
  \"bomFormat\": \"CycloneDX\", \"specVersion\": \"1.6\", \"serialNumber\": \"urn:uuid:${serial}\", \"version\": 1,
  \"metadata\": {\"timestamp\": \"${date}\",
    \"tools\": {\"components\": [{\"type\": \"application\", \"name\": \"cmake\", \"version\": \"${CMAKE_VERSION}\"}, \
{\"type\": \"application\", \"group\": \"${name}\", \"name\": \"package-bom.cmake\", \"version\": \"${version}\"}]},
    \"authors\": [{\"name\": ${who}, \"email\": ${email}}], \"supplier\": ${supplier},
    \"component\": {\"type\": \"application\", \"bom-ref\": \"${name}\", \"supplier\": ${supplier}, \
\"name\": \"${name}\", \"version\": \"${version}\", \"purl\": \"${purl}\", \"licenses\": [{\"expression\": \"MIT\"}], \
\"hashes\": [{\"alg\": \"SHA-256\", \"content\": \"${sum}\"}]}},
  \"components\": [\n${components}\n  ],
  \"dependencies\": [{\"ref\": \"${name}\", \"dependsOn\": [${refs}]}],
  \"formulation\": [{\"bom-ref\": \"build\", \"components\": [\n${formulation}\n  ]}]
}
")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
message(STATUS "Software bill: ${OUTPUT}")
if(CPACK_GENERATOR)
  # A copy, which CPack's own copy (into its staging folder) reads after this.
  file(COPY_FILE "${PACKAGE}" "${PACKAGE}.published")
  fib_report_publish("${PACKAGE}.published" "${OUTPUT}")
  message(STATUS "Published: ${CPACK_FIB_REPORT_OUTPUT_DIR}/${CPACK_PACKAGE_FILE_NAME}.zip and .cdx.json")
endif()
