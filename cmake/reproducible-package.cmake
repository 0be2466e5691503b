# SPDX-License-Identifier: MIT
#
# Run by CPack after it has made the package (CPACK_POST_BUILD_SCRIPTS):
# writes the archive again from the staged files so that the same commit
# gives the same bytes wherever and whenever it is built, and writes the
# package's build record beside it. CPack's own archive writer records the
# builder's user, the file system's directory order, the files' times and,
# in a ZIP, local time. Here every entry gets the date that
# package-inputs.cmake found, owner root, modes without the umask, and
# sorted order, as the reproducible-builds recipes for tar and zip do. A
# ZIP's times are written in UTC, with a grain of two seconds: an odd date
# is rounded down, never past SOURCE_DATE_EPOCH.
#
# The record is a Debian .buildinfo file (deb-buildinfo(5)): the source,
# version and commit, the date, the Debian release, every Debian package of
# the toolchain with its exact version, and the checksums of the package
# and of the executable inside it. It holds no host name, path, user or
# clock, so that it is as reproducible as the package.

get_filename_component(parent "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
list(LENGTH CPACK_PACKAGE_FILES count)
if(NOT count EQUAL 1)
  file(REMOVE ${CPACK_PACKAGE_FILES})
  message(FATAL_ERROR "Expected one package, CPack made: ${CPACK_PACKAGE_FILES}")
endif()
set(package "${CPACK_PACKAGE_FILES}")
get_filename_component(package_name "${package}" NAME)
string(REGEX REPLACE "\\.(zip|tar\\.gz)$" ".buildinfo" record_name "${package_name}")
set(record "${CPACK_OUTPUT_FILE_PREFIX}/${record_name}")
set(new "${package}.new")
set(epoch "${CPACK_FIB_REPORT_EPOCH}")

# A failure leaves no package and no record: CPack copies out only a
# package that exists.
macro(fib_report_fail)
  file(REMOVE "${package}" "${new}" "${record}")
  message(FATAL_ERROR ${ARGN})
endmacro()
# Runs one pipeline of commands with an emptied environment, in UTC and the
# C locale, in the folder that holds the staged tree.
set(clean "${CPACK_FIB_REPORT_env}" -i TZ=UTC0 LC_ALL=C)
macro(fib_report_run what)
  execute_process(${ARGN}
    WORKING_DIRECTORY "${parent}"
    RESULTS_VARIABLE statuses ERROR_VARIABLE errors)
  foreach(status IN LISTS statuses)
    if(NOT status EQUAL 0)
      fib_report_fail("${what} failed (${statuses}): ${errors}")
    endif()
  endforeach()
endmacro()

if(package_name MATCHES "\\.zip$")
  # zip rounds an odd second up, past the date: give it an even one.
  math(EXPR even "${epoch} - ${epoch} % 2")
  fib_report_run("Dating the staged files"
    COMMAND ${clean} "${CPACK_FIB_REPORT_find}" "${top}" -exec
            "${CPACK_FIB_REPORT_touch}" -h -d "@${even}" {} +)
  fib_report_run("Writing the ZIP"
    COMMAND ${clean} "${CPACK_FIB_REPORT_find}" "${top}" -type f
    COMMAND ${clean} "${CPACK_FIB_REPORT_sort}"
    COMMAND ${clean} "${CPACK_FIB_REPORT_zip}" -q -X -D -@ "${new}")
else()
  fib_report_run("Writing the TGZ"
    COMMAND ${clean} "${CPACK_FIB_REPORT_tar}" --create --file=- --format=gnu
            --sort=name --mtime=@${epoch} --owner=0 --group=0 --numeric-owner
            --mode=u=rwX,go=rX -- "${top}"
    COMMAND ${clean} "${CPACK_FIB_REPORT_gzip}" -9 -n
    OUTPUT_FILE "${new}")
endif()
file(RENAME "${new}" "${package}")

# The toolchain: the Debian packages that own CMake, the compiler, and the
# programs and libraries that the compiler runs and links in; and the
# packages of the named tools, which CMakeLists.txt lists.
set(required "${CMAKE_COMMAND}" "${CPACK_FIB_REPORT_COMPILER}")
set(optional)
set(path "${CPACK_FIB_REPORT_COMPILER}")
foreach(step RANGE 10) # each link on the way to the compiler
  if(NOT IS_SYMLINK "${path}")
    break()
  endif()
  list(APPEND optional "${path}")
  file(READ_SYMLINK "${path}" target)
  if(NOT IS_ABSOLUTE "${target}")
    get_filename_component(folder "${path}" DIRECTORY)
    set(target "${folder}/${target}")
  endif()
  set(path "${target}")
endforeach()
foreach(query -print-prog-name=cc1plus -print-prog-name=ld -print-libgcc-file-name
    -print-file-name=libstdc++.a -print-file-name=${CPACK_FIB_REPORT_START_FILE})
  execute_process(COMMAND "${CPACK_FIB_REPORT_COMPILER}" ${query}
    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(status EQUAL 0 AND NOT found STREQUAL "" AND NOT IS_ABSOLUTE "${found}")
    # A bare name is the program that the compiler finds on the PATH.
    string(MAKE_C_IDENTIFIER "fib_report${query}" name)
    find_program(${name} "${found}")
    set(found "${${name}}")
  endif()
  if(status EQUAL 0 AND IS_ABSOLUTE "${found}" AND EXISTS "${found}")
    list(APPEND optional "${found}")
  endif()
endforeach()
set(packages ${CPACK_FIB_REPORT_TOOL_PACKAGES})
foreach(path IN LISTS required optional)
  file(REAL_PATH "${path}" real)
  set(owners)
  foreach(candidate IN ITEMS "${path}" "${real}")
    execute_process(COMMAND ${clean} "${CPACK_FIB_REPORT_dpkg-query}" --search "${candidate}"
      OUTPUT_VARIABLE lines RESULT_VARIABLE status ERROR_QUIET)
    # Each line is "package[:arch][, package[:arch]...]: path".
    string(REPLACE "\n" ";" lines "${lines}")
    foreach(line IN LISTS lines)
      if(status EQUAL 0 AND line MATCHES "^[^ ][^:]*(:[^ ,:]+)?(, [^:]+(:[^ ,:]+)?)*: /")
        string(REGEX REPLACE ": /.*$" "" line "${line}")
        string(REGEX REPLACE ":[^,]*" "" line "${line}")
        string(REPLACE ", " ";" line "${line}")
        list(APPEND owners ${line})
      endif()
    endforeach()
  endforeach()
  if(NOT owners AND path IN_LIST required)
    fib_report_fail("No Debian package owns ${path}: the build record names the "
      "Debian packages that built the package, so it is made with Debian's CMake and compiler.")
  endif()
  list(APPEND packages ${owners})
endforeach()
list(REMOVE_DUPLICATES packages)
list(SORT packages)
set(depends)
foreach(name IN LISTS packages)
  execute_process(
    COMMAND ${clean} "${CPACK_FIB_REPORT_dpkg-query}" --show --showformat=\${Version} ${name}
    OUTPUT_VARIABLE version RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR version STREQUAL "")
    fib_report_fail("The build record names ${name}, which dpkg does not know as installed: ${errors}")
  endif()
  list(APPEND depends " ${name} (= ${version})")
endforeach()
string(REPLACE ";" ",\n" depends "${depends}")

# The Debian release and architecture of the build.
file(STRINGS /etc/os-release release REGEX "^PRETTY_NAME=")
string(REGEX REPLACE "^PRETTY_NAME=\"?([^\"]*)\"?$" "\\1" release "${release}")
execute_process(COMMAND ${clean} "${CPACK_FIB_REPORT_dpkg}" --print-architecture
  OUTPUT_VARIABLE build_arch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(release STREQUAL "" OR NOT status EQUAL 0)
  fib_report_fail("Cannot tell the Debian release and architecture of this system")
endif()
set(arch "${CPACK_FIB_REPORT_ARCHITECTURE}")
if(arch STREQUAL "")
  set(arch "${build_arch}")
endif()

# checksum lines for the package and the executable inside it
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

set(commit_field)
if(CPACK_FIB_REPORT_COMMIT)
  set(commit_field "Git-Commit: ${CPACK_FIB_REPORT_COMMIT}\n")
endif()
file(WRITE "${record}.new" "\
Format: 1.0
Source: ${CPACK_PACKAGE_NAME}
Binary: ${CPACK_PACKAGE_NAME}
Architecture: ${arch}
Version: ${CPACK_PACKAGE_VERSION}
${commit_field}\
Checksums-Md5:${sums_MD5}
Checksums-Sha1:${sums_SHA1}
Checksums-Sha256:${sums_SHA256}
Build-Origin: Debian
Build-Release: ${release}
Build-Architecture: ${build_arch}
Installed-Build-Depends:
${depends}
Environment:
 SOURCE_DATE_EPOCH=\"${epoch}\"
")
file(RENAME "${record}.new" "${record}")
message(STATUS "Build record: ${record}")
