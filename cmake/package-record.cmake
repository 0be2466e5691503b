# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Run by CPack after package-archive.cmake: writes the package's build
# record beside it, a Debian .buildinfo file (deb-buildinfo(5)), from the
# build's provenance (provenance.cmake) and the packaging tools. Its
# Installed-Build-Depends are the packages that own those files, and all
# that they need, recursively, each at its installed version: what a
# rebuild installs to give the same bytes. The build tool writes none of
# them and is left out, so that every generator gives the same record. It
# names no host, path, user or clock; a file that no Debian package owns is
# refused, as the record could not name it.

include(${CMAKE_CURRENT_LIST_DIR}/dpkg.cmake)

if(CPACK_FIB_REPORT_IS_SOURCE)
  return() # the source package has no build
endif()
set(package "${CPACK_PACKAGE_FILES}")
get_filename_component(package_name "${package}" NAME)
get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
set(record "${CPACK_FIB_REPORT_RECORD}")

# The build, as its provenance has it, and the packaging tools.
file(STRINGS "${CPACK_FIB_REPORT_PROVENANCE}" provenance)
set(type)
set(flags)
foreach(line IN LISTS provenance)
  if(line MATCHES "^type (.*)$")
    set(type "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^flag (.*)$")
    string(APPEND flags "\n ${CMAKE_MATCH_1}")
  endif()
endforeach()
set(tools "${CMAKE_COMMAND}")
foreach(tool sort find touch dpkg dpkg-query zip tar gzip OBJDUMP) # objdump: package-bom.cmake
  if(CPACK_FIB_REPORT_${tool})
    list(APPEND tools "${CPACK_FIB_REPORT_${tool}}")
  endif()
endforeach()
fib_report_owners(packaging package ${tools})
list(FILTER provenance INCLUDE REGEX "^[a-z-]+ [^ ]+ [^ ]+ /")
list(FILTER provenance EXCLUDE REGEX "^build-tool ")
set(packages)
set(unowned)
foreach(line IN LISTS provenance packaging)
  string(REGEX MATCH "^[^ ]+ ([^ ]+) [^ ]+ (.*)$" line "${line}")
  if(CMAKE_MATCH_1 STREQUAL "-")
    list(APPEND unowned "${CMAKE_MATCH_2}")
  else()
    list(APPEND packages "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(unowned)
  list(REMOVE_DUPLICATES unowned)
  list(JOIN unowned ", " unowned)
  fib_report_refuse("No Debian package owns ${unowned}: the build record names the Debian \
packages that built the package, so it is made with Debian's CMake, compiler and tools only.")
endif()
list(REMOVE_DUPLICATES packages)
fib_report_closure(depends ${packages})
list(JOIN depends ",\n " depends)

# The Debian release.
file(STRINGS /etc/os-release release REGEX "^PRETTY_NAME=")
string(REGEX REPLACE "^PRETTY_NAME=\"?([^\"]*)\"?$" "\\1" release "${release}")
if(release STREQUAL "")
  fib_report_refuse("/etc/os-release names no release.")
endif()
set(build_arch "${fib_report_arch}")
set(arch "${CPACK_FIB_REPORT_ARCHITECTURE}")
if(arch STREQUAL "")
  set(arch "${build_arch}")
endif()

# Checksum lines for the package and the executable inside it.
set(executable "${CPACK_TEMPORARY_DIRECTORY}/${CPACK_FIB_REPORT_EXECUTABLE}")
foreach(algorithm MD5 SHA1 SHA256)
  set(sums_${algorithm})
  foreach(pair "${package};${package_name}" "${executable};${top}/${CPACK_FIB_REPORT_EXECUTABLE}")
    list(GET pair 0 file)
    list(GET pair 1 name)
    file(${algorithm} "${file}" sum)
    file(SIZE "${file}" size)
    string(APPEND sums_${algorithm} "\n ${sum} ${size} ${name}")
  endforeach()
endforeach()

set(commit_fields)
if(CPACK_FIB_REPORT_COMMIT)
  set(commit_fields "Git-Commit: ${CPACK_FIB_REPORT_COMMIT}\n")
endif()
if(CPACK_FIB_REPORT_MODIFIED)
  string(APPEND commit_fields "Git-Tree-Modified: yes\n")
endif()
file(WRITE "${record}.new" "\
Format: 1.0
Source: ${CPACK_PACKAGE_NAME}
Binary: ${CPACK_PACKAGE_NAME}
Architecture: ${arch}
Version: ${CPACK_PACKAGE_VERSION}
${commit_fields}\
Checksums-Md5:${sums_MD5}
Checksums-Sha1:${sums_SHA1}
Checksums-Sha256:${sums_SHA256}
Build-Origin: Debian
Build-Release: ${release}
Build-Architecture: ${build_arch}
Build-Type: ${type}
Build-Flags:${flags}
Installed-Build-Depends:
 ${depends}
Environment:
 SOURCE_DATE_EPOCH=\"${CPACK_FIB_REPORT_EPOCH}\"
")
file(RENAME "${record}.new" "${record}")
message(STATUS "Build record: ${record}")
