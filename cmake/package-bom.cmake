# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Writes a package's software bill, CycloneDX 1.6 JSON. CPack runs it once
# it has made the ZIP: strip-nondeterminism sorts and dates the entries,
# then the bill is written and both are published. debian/rules runs it for
# the .deb (SOURCE_DATE_EPOCH=... cmake -D SETTINGS=<the build's
# fib-report-bill.cmake> -D EXECUTABLE=<the program as packaged> -D
# PACKAGE=<the .deb> -D OBJDUMP=... -D OUTPUT=... -P package-bom.cmake).
# No host, path, user or clock: the date is the epoch, the serial number a
# name-based UUID of the package's SHA-256.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/dpkg.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/third-party.cmake)

if(CPACK_GENERATOR)
  list(LENGTH CPACK_PACKAGE_FILES count)
  if(NOT count EQUAL 1)
    fib_report_refuse("Expected one package, CPack made: ${CPACK_PACKAGE_FILES}")
  endif()
  set(PACKAGE "${CPACK_PACKAGE_FILES}")
  string(REGEX REPLACE "[.]zip$" ".cdx.json" OUTPUT "${PACKAGE}")
  set(CPACK_FIB_REPORT_BOM "${OUTPUT}") # removed with the package on a refusal
  file(REMOVE "${OUTPUT}") # an earlier run's
  set(SETTINGS "${CPACK_FIB_REPORT_SETTINGS}")
  set(EXECUTABLE "${CPACK_TEMPORARY_DIRECTORY}/${CPACK_FIB_REPORT_EXECUTABLE}")
  set(OBJDUMP "${CPACK_FIB_REPORT_OBJDUMP}")
  set(epoch "${CPACK_FIB_REPORT_EPOCH}")
  set(fields "Package: ${CPACK_PACKAGE_NAME}\nVersion: ${CPACK_PACKAGE_VERSION}\n")
  if(NOT EXISTS "${PACKAGE}") # CPack runs each script, whatever failed before
    fib_report_refuse("Packaging failed before the software bill: no ${PACKAGE}.")
  endif()
  # (Its temporary files, which Debian 13's leaves behind, in the build tree.)
  file(REMOVE_RECURSE "${PACKAGE}.tmp")
  file(MAKE_DIRECTORY "${PACKAGE}.tmp")
  execute_process(COMMAND "${CPACK_FIB_REPORT_env}" -i TZ=UTC0 LC_ALL=C "TMPDIR=${PACKAGE}.tmp"
    "${CPACK_FIB_REPORT_strip-nondeterminism}" --type zip --timestamp "${epoch}" "${PACKAGE}"
    RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_VARIABLE errors)
  file(REMOVE_RECURSE "${PACKAGE}.tmp")
  if(NOT status EQUAL 0)
    fib_report_refuse("strip-nondeterminism failed (${status}): ${errors}")
  endif()
else()
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  execute_process(COMMAND ${fib_report_dpkg} dpkg-deb --field "${PACKAGE}" Package Version Architecture
    OUTPUT_VARIABLE fields ERROR_QUIET)
  if(NOT epoch MATCHES "^[0-9]+$" OR NOT EXISTS "${SETTINGS}" OR NOT EXECUTABLE OR NOT OBJDUMP OR NOT OUTPUT
      OR NOT fields MATCHES "\nArchitecture: ")
    message(FATAL_ERROR "usage: SOURCE_DATE_EPOCH=... cmake -D SETTINGS=... -D EXECUTABLE=... \
-D PACKAGE=<a .deb> -D OBJDUMP=... -D OUTPUT=... -P package-bom.cmake")
  endif()
endif()
include("${SETTINGS}")
string(REGEX MATCH "^Package: ([^\n]+)\nVersion: ([^\n]+)\n(Architecture: ([^\n]+)\n)?$" fields "${fields}")
set(name "${CMAKE_MATCH_1}")
set(version "${CMAKE_MATCH_2}")
set(architecture "${CMAKE_MATCH_4}") # the .deb's; none for the ZIP
# The Debian release by its number, or by its name where it has none yet
# (testing and unstable).
file(STRINGS /etc/os-release distro REGEX "^VERSION_(ID|CODENAME)=\"?[a-z0-9]+\"?$")
list(SORT distro) # VERSION_ID last
string(REGEX REPLACE "^(.*;)?VERSION_[A-Z]+=\"?([a-z0-9]+)\"?$" "debian-\\2" distro "${distro}")
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../debian/control" maintainer REGEX "^Maintainer: " ENCODING UTF-8)
execute_process(COMMAND ${fib_report_dpkg} "${OBJDUMP}" -p "${EXECUTABLE}"
  OUTPUT_VARIABLE headers ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT distro OR NOT maintainer MATCHES "^Maintainer: ([^<>]+) <([^<>]+)>$")
  fib_report_refuse("The software bill needs the imports of ${EXECUTABLE} \
(${OBJDUMP} -p: ${status} ${errors}), the Debian release's VERSION_ID or VERSION_CODENAME and \
debian/control's Maintainer.")
endif()
fib_report_quote(who "${CMAKE_MATCH_1}")
fib_report_quote(email "${CMAKE_MATCH_2}")
string(REGEX MATCHALL "\n[ \t]*(NEEDED|DLL Name:)[ \t]+[^ \t\n]+" imports "${headers}")
list(TRANSFORM imports REPLACE "^\n[ \t]*(NEEDED|DLL Name:)[ \t]+" "")
fib_report_licences("${CMAKE_CURRENT_LIST_DIR}/third-party-licences.txt")

# A tree that is not its commit says so: the bill names what differs, or
# that git could not tell (in another user's checkout, which git reads for
# its owner alone).
set(state)
if(EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND git -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
    OUTPUT_VARIABLE changed ERROR_QUIET RESULT_VARIABLE status)
  string(REGEX MATCHALL "[^\n]+" changed "${changed}")
  list(TRANSFORM changed REPLACE "^...(.*)$" "\\1") # "XY PATH"
  list(JOIN changed ", " changed)
  if(NOT status MATCHES "^[0-9]+$")
    fib_report_refuse("git cannot say whether ${SOURCE_DIR} is its commit (${status}): apt-get install git.")
  elseif(NOT status EQUAL 0)
    set(changed "unknown: git status failed")
  elseif(changed)
    set(changed "modified: ${changed}")
  endif()
  if(changed)
    message(NOTICE "The software bill says of the tree: ${changed}")
    fib_report_quote(changed "${changed}")
    set(state ", \"properties\": [{\"name\": \"fib-report:source\", \"value\": ${changed}}]")
  endif()
endif()

# A Debian package's URL percent-encodes the "+" and ":" that its name or
# version may hold. The .deb's own names this project, not Debian.
macro(fib_report_purl variable name version architecture vendor)
  string(REPLACE "+" "%2B" ${variable} "${name}@${version}")
  string(REPLACE ":" "%3A" ${variable} "${${variable}}")
  set(${variable} "pkg:deb/${vendor}/${${variable}}?arch=${architecture}&distro=${distro}")
endmacro()
set(purl "pkg:generic/${name}@${version}?os=${CPACK_SYSTEM_NAME}")
if(architecture)
  fib_report_purl(purl "${name}" "${version}" "${architecture}" "${name}")
endif()

# What built the program: the compiler and the programs that it runs, as
# it names them (a bare name found on the PATH, as it finds one), and the
# build's tools. What it holds, by the link map; what it loads, of what the
# link read, or else of Windows.
fib_report_map("${MAP}")
foreach(tool IN ITEMS "${COMPILER}" cc1plus collect2 as ld ${TOOLS})
  if(tool MATCHES "^[a-z0-9]+$")
    execute_process(COMMAND "${COMPILER}" -print-prog-name=${tool} OUTPUT_VARIABLE tool
      OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  string(MAKE_C_IDENTIFIER "fib_report_${tool}" program)
  find_program(${program} "${tool}" NO_CACHE)
  if(NOT ${program})
    fib_report_refuse("No ${tool}: the software bill names the tools that built the program.")
  endif()
  list(APPEND tools "${${program}}")
endforeach()
set(linked ${fib_report_linked})
foreach(library IN LISTS imports)
  set(found ${fib_report_read})
  list(FILTER found INCLUDE REGEX "/${library}$")
  if(found)
    list(APPEND loads ${found})
  elseif(headers MATCHES "file format pei-")
    list(APPEND system "${library}")
  else()
    fib_report_refuse("The software bill cannot name ${library}: no Debian package has it.")
  endif()
endforeach()
foreach(role linked loads tools)
  fib_report_owners(owners ${${role}})
  foreach(path package IN ZIP_LISTS ${role} owners)
    if(package STREQUAL "-")
      fib_report_refuse("No Debian package owns ${path}: the software bill could not name it.")
    endif()
    list(APPEND role_${role} "${package}")
  endforeach()
  list(REMOVE_DUPLICATES role_${role})
  list(SORT role_${role})
endforeach()
list(REMOVE_ITEM role_loads ${role_linked})

# Each component with its supplier and its entry in the dependency graph;
# the tools as the formulation (a tool's package may be a part too).
set(required "\"scope\": \"required\", \"properties\": [{\"name\": \"fib-report:shipped\", \"value\"")
set(debian "\"supplier\": {\"name\": \"Debian\", \"url\": [\"https://www.debian.org/\"]}")
set(microsoft "\"supplier\": {\"name\": \"Microsoft\", \"url\": [\"https://www.microsoft.com/\"]}")
foreach(package IN LISTS role_tools role_linked role_loads)
  string(REGEX REPLACE ":.*" "" deb "${package}")
  string(REPLACE ":" "/" key "${package}")
  fib_report_purl(ref "${deb}" "${fib_report_version_${key}}" "${fib_report_architecture_${key}}" debian)
  set(members "\"name\": \"${deb}\", \"version\": \"${fib_report_version_${key}}\", \"purl\": \"${ref}\", ${debian}")
  fib_report_row(row "${deb}")
  if(NOT fib_report_version_${key} OR (NOT package IN_LIST role_tools AND NOT row))
    fib_report_refuse("The software bill cannot name ${package}: it names Debian packages, with \
their licences in third-party-licences.txt, and libraries of the system.")
  elseif(package IN_LIST role_tools)
    list(REMOVE_ITEM role_tools "${package}")
    string(APPEND formulation ",\n      {\"type\": \"application\", \"bom-ref\": \"build:${ref}\", ${members}}")
    string(APPEND graph ",\n    {\"ref\": \"build:${ref}\", \"dependsOn\": []}")
    continue()
  endif()
  set(shipped false)
  if(package IN_LIST role_linked)
    set(shipped true)
  endif()
  fib_report_quote(licence "${fib_report_licence_${row}}")
  string(APPEND components ",\n    {\"type\": \"library\", \"bom-ref\": \"${ref}\", ${members}, \
\"licenses\": [{\"expression\": ${licence}}], ${required}: \"${shipped}\"}]}")
  string(APPEND refs ", \"${ref}\"")
  string(APPEND graph ",\n    {\"ref\": \"${ref}\", \"dependsOn\": []}")
endforeach()
if(system)
  set(parts)
  foreach(library IN LISTS system)
    fib_report_quote(ref "${library}")
    string(APPEND parts ",\n      {\"type\": \"library\", \"bom-ref\": ${ref}, \"name\": ${ref}, \
${microsoft}, ${required}: \"false\"}]}")
    string(APPEND refs ", ${ref}")
    string(APPEND graph ",\n    {\"ref\": ${ref}, \"dependsOn\": []}")
  endforeach()
  string(SUBSTRING "${parts}" 1 -1 parts)
  string(APPEND components ",\n    {\"type\": \"operating-system\", \"bom-ref\": \"windows\", \
\"name\": \"Windows\", ${microsoft}, ${required}: \"false\"}], \"components\": [${parts}\n    ]}")
  string(APPEND graph ",\n    {\"ref\": \"windows\", \"dependsOn\": []}")
endif()

set(ENV{SOURCE_DATE_EPOCH} "${epoch}") # the date of string(TIMESTAMP)
string(TIMESTAMP date "%Y-%m-%dT%H:%M:%SZ" UTC)
file(SHA256 "${PACKAGE}" package_sum)
string(UUID serial NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8 NAME "${package_sum}" TYPE SHA1)
file(SHA256 "${EXECUTABLE}" sum)
string(SUBSTRING "${components}" 1 -1 components) # each list but its first ","
string(SUBSTRING "${formulation}" 1 -1 formulation)
string(SUBSTRING "${refs}" 2 -1 refs)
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
\"hashes\": [{\"alg\": \"SHA-256\", \"content\": \"${sum}\"}]${state}}},
  \"components\": [${components}\n  ],
  \"dependencies\": [\n    {\"ref\": \"${name}\", \"dependsOn\": [${refs}]}${graph}\n  ],
  \"formulation\": [{\"bom-ref\": \"build\", \"components\": [${formulation}\n  ]}]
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
