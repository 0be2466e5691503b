# SPDX-License-Identifier: MIT
#
# Run by CPack after package-archive.cmake (the second of
# CPACK_POST_BUILD_SCRIPTS): writes the package's build record beside it, a
# Debian .buildinfo file (deb-buildinfo(5)). It names the source, version
# and commit; the Debian release; the build type and flags; every Debian
# package, with its exact version, that owns a file that did the work: the
# CMake that configured the tree and the one that packages it, the build
# tool (make, say), the compiler, each program that the compiler runs (as
# its -### output names them), each file that the link read (as the link
# map names them) and each header that the compile read (as its
# dependency file names them), and the
# packaging tools; the date of the entries; and the checksums of the
# package and of the executable inside it. It holds no host name, path,
# user or clock, so that it is as reproducible as the package.
#
# A file outside the source and build trees that no Debian package owns is
# refused: the record could not name it.

include(${CMAKE_CURRENT_LIST_DIR}/package-refuse.cmake)

if(CPACK_FIB_REPORT_IS_SOURCE)
  return() # the source package has no build
endif()
set(package "${CPACK_PACKAGE_FILES}")
get_filename_component(package_name "${package}" NAME)
get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
set(record "${CPACK_FIB_REPORT_RECORD}")
set(clean "${CPACK_FIB_REPORT_env}" -i TZ=UTC0 LC_ALL=C)
set(binary_dir "${CPACK_FIB_REPORT_BINARY_DIR}")

# The build type and the flags that reached the compiler and the linker.
set(type "${CPACK_FIB_REPORT_BUILD_TYPE}")
if(CPACK_BUILD_CONFIG)
  set(type "${CPACK_BUILD_CONFIG}")
endif()
string(TOUPPER "${type}" TYPE)
set(flags)
foreach(name CMAKE_CXX_FLAGS CMAKE_CXX_FLAGS_${TYPE} CMAKE_EXE_LINKER_FLAGS CMAKE_EXE_LINKER_FLAGS_${TYPE})
  fib_report_quote(value "${CPACK_FIB_REPORT_FLAG_${name}}")
  string(APPEND flags "\n ${name}=${value}")
  separate_arguments(words UNIX_COMMAND "${CPACK_FIB_REPORT_FLAG_${name}}")
  list(APPEND compiler_flags ${words})
endforeach()

# The files that did the work. Links on the way to a program (an
# alternative such as /usr/bin/c++, say) count if a package owns them.
set(compiler "${CPACK_FIB_REPORT_COMPILER}")
set(files "${CPACK_FIB_REPORT_CMAKE}" "${CMAKE_COMMAND}" "${compiler}"
  ${CPACK_FIB_REPORT_EXTRA_TOOLS})
# (env, which only launches the archivers, is coreutils', as touch is.)
foreach(tool sort find touch dpkg dpkg-query zip tar gzip)
  if(CPACK_FIB_REPORT_${tool})
    list(APPEND files "${CPACK_FIB_REPORT_${tool}}")
  endif()
endforeach()
set(links)
foreach(path "${compiler}" "${CPACK_FIB_REPORT_CMAKE}")
  foreach(step RANGE 10)
    if(NOT IS_SYMLINK "${path}")
      break()
    endif()
    list(APPEND links "${path}")
    file(READ_SYMLINK "${path}" target)
    if(NOT IS_ABSOLUTE "${target}")
      get_filename_component(folder "${path}" DIRECTORY)
      set(target "${folder}/${target}")
    endif()
    set(path "${target}")
  endforeach()
endforeach()

# What the compiler runs: the first word of each command that -### shows,
# the linker plugin, and the linker that collect2 runs. A bare name is found
# on the PATH, as the compiler finds it.
execute_process(COMMAND "${compiler}" ${compiler_flags} "-###" -x c++ /dev/null -o /dev/null
  ERROR_VARIABLE commands OUTPUT_QUIET RESULT_VARIABLE status)
execute_process(COMMAND "${compiler}" -print-prog-name=ld
  OUTPUT_VARIABLE linker OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "\n" ";" commands "${commands}")
set(programs "${linker}")
foreach(line IN LISTS commands)
  if(line MATCHES "^ \"?([^\" ]+)")
    list(APPEND programs "${CMAKE_MATCH_1}")
  endif()
  if(line MATCHES " -plugin \"?([^\" ]+)")
    list(APPEND programs "${CMAKE_MATCH_1}")
  endif()
endforeach()
set(programs_failed)
if(NOT status EQUAL 0)
  # Refused once the compiler's package is known: one that no package
  # owns says so first.
  set(programs_failed "${compiler} -### fails: ${commands}")
endif()
foreach(program IN LISTS programs)
  if(NOT IS_ABSOLUTE "${program}")
    string(MAKE_C_IDENTIFIER "fib_report_program_${program}" name)
    find_program(${name} "${program}")
    set(program "${${name}}")
  endif()
  list(APPEND files "${program}")
endforeach()

# What the link read, as its map names it: each file it loaded, each
# archive of a member it took, and each file a section came from. (With a
# linker script of ours, ld leaves the LOAD lines out of the map, but not
# the rest.)
set(map "${binary_dir}/fib-report.map")
if(NOT EXISTS "${map}")
  fib_report_refuse("No link map ${map}: the build record names what the link read from it.")
endif()
file(STRINGS "${map}" lines REGEX "/")
foreach(line IN LISTS lines)
  string(REGEX MATCHALL "(^|[ \t(])/[^ \t()]+" paths "${line}")
  foreach(path IN LISTS paths)
    string(REGEX REPLACE "^[ \t(]" "" path "${path}")
    list(APPEND files "${path}")
  endforeach()
endforeach()

# What the compile read, as its dependency file names it. (Its name is
# spelt out, not globbed: a glob takes brackets in the path for its own.)
set(depfiles)
foreach(object o obj)
  set(depfile "${binary_dir}/CMakeFiles/fib-report.dir/src/main.cpp.${object}.d")
  if(EXISTS "${depfile}")
    list(APPEND depfiles "${depfile}")
  endif()
endforeach()
if(NOT depfiles)
  fib_report_refuse("No dependency file of src/main.cpp in ${binary_dir}/CMakeFiles: the build \
record names the packages of the headers from it.")
endif()
foreach(depfile IN LISTS depfiles)
  file(READ "${depfile}" words)
  string(REGEX REPLACE "\\\\ " "\\\\040" words "${words}")
  string(REGEX REPLACE "[ \t\r\n\\\\]+" ";" words "${words}")
  foreach(word IN LISTS words)
    if(word MATCHES "^/" AND NOT word MATCHES ":$")
      list(APPEND files "${word}")
    endif()
  endforeach()
endforeach()

# fib_report_names(VARIABLE PATH): the names that dpkg may know PATH by:
# as given, as it really is, and each of these on the other side of the
# merged /usr, where /bin is /usr/bin and dpkg may know either.
function(fib_report_names variable path)
  file(REAL_PATH "${path}" real)
  set(names)
  foreach(name "${path}" "${real}")
    list(APPEND names "${name}")
    if(name MATCHES "^/usr(/(bin|sbin|lib[^/]*)/.*)$")
      list(APPEND names "${CMAKE_MATCH_1}")
    elseif(name MATCHES "^/(bin|sbin|lib[^/]*)/")
      list(APPEND names "/usr${name}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${variable} ${names} PARENT_SCOPE)
endfunction()

# Each file as the compiler named it, outside the trees of this build.
set(queries)
set(checked)
foreach(path IN LISTS files links)
  cmake_path(NORMAL_PATH path)
  set(in_trees FALSE)
  foreach(tree IN LISTS CPACK_FIB_REPORT_TREES)
    string(FIND "${path}" "${tree}/" at)
    if(at EQUAL 0)
      set(in_trees TRUE)
    endif()
  endforeach()
  if(path STREQUAL "" OR NOT EXISTS "${path}" OR IS_DIRECTORY "${path}"
      OR in_trees OR path IN_LIST checked)
    continue()
  endif()
  list(APPEND checked "${path}")
  fib_report_names(names "${path}")
  list(APPEND queries ${names})
endforeach()
list(REMOVE_DUPLICATES queries)

# One question to dpkg for all of them. Each line of its answer is
# "package[:arch][, package[:arch]...]: path". Where packages of several
# architectures own a file, the build's own architecture is the one at
# work.
execute_process(COMMAND ${clean} "${CPACK_FIB_REPORT_dpkg}" --print-architecture
  OUTPUT_VARIABLE build_arch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR build_arch STREQUAL "")
  fib_report_refuse("dpkg cannot tell the architecture of this system.")
endif()
execute_process(COMMAND ${clean} "${CPACK_FIB_REPORT_dpkg-query}" --search -- ${queries}
  OUTPUT_VARIABLE answer ERROR_QUIET)
string(REPLACE "\n" ";" answer "${answer}")
foreach(line IN LISTS answer)
  # (Lines of diversions, "diversion by PACKAGE from: PATH", name no owner.)
  if(NOT line MATCHES "^([a-z0-9][a-z0-9+.-]*(:[a-z0-9-]+)?(, [a-z0-9][a-z0-9+.-]*(:[a-z0-9-]+)?)*): (/.*)$")
    continue()
  endif()
  set(path "${CMAKE_MATCH_5}")
  string(REPLACE ", " ";" candidates "${CMAKE_MATCH_1}")
  set(native)
  foreach(candidate IN LISTS candidates)
    if(NOT candidate MATCHES ":" OR candidate MATCHES ":${build_arch}$")
      string(REGEX REPLACE ":${build_arch}$" "" candidate "${candidate}")
      list(APPEND native "${candidate}")
    endif()
  endforeach()
  if(NOT native)
    set(native ${candidates})
  endif()
  string(MD5 key "${path}")
  set(owners_${key} ${native})
endforeach()
set(packages)
set(unowned)
foreach(path IN LISTS checked)
  fib_report_names(names "${path}")
  set(owners)
  foreach(name IN LISTS names)
    string(MD5 key "${name}")
    list(APPEND owners ${owners_${key}})
  endforeach()
  if(owners)
    list(APPEND packages ${owners})
  elseif(NOT path IN_LIST links)
    list(APPEND unowned "${path}")
  endif()
endforeach()
if(unowned)
  list(JOIN unowned ", " unowned)
  fib_report_refuse("No Debian package owns ${unowned}: the build record names the Debian \
packages that built the package, so it is made with Debian's CMake, compiler and tools only.")
endif()
if(programs_failed)
  fib_report_refuse("${programs_failed}")
endif()
list(REMOVE_DUPLICATES packages)
list(SORT packages)

# Their versions, in one more question.
execute_process(
  COMMAND ${clean} "${CPACK_FIB_REPORT_dpkg-query}" --show "--showformat=\${binary:Package} \${Version}\\n" -- ${packages}
  OUTPUT_VARIABLE versions RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  fib_report_refuse("dpkg does not know the packages of the build record as installed: ${errors}")
endif()
string(REPLACE "\n" ";" versions "${versions}")
set(depends)
foreach(line IN LISTS versions)
  if(line MATCHES "^([^ ]+) (.+)$")
    set(version "${CMAKE_MATCH_2}")
    string(REGEX REPLACE ":${build_arch}$" "" name "${CMAKE_MATCH_1}")
    if(name IN_LIST packages)
      list(APPEND depends " ${name} (= ${version})")
    endif()
  endif()
endforeach()
list(LENGTH packages wanted)
list(LENGTH depends got)
if(NOT wanted EQUAL got)
  fib_report_refuse("dpkg gives ${got} versions for the ${wanted} packages ${packages}: ${depends}")
endif()
list(SORT depends)
list(JOIN depends ",\n" depends)

# The Debian release.
file(STRINGS /etc/os-release release REGEX "^PRETTY_NAME=")
string(REGEX REPLACE "^PRETTY_NAME=\"?([^\"]*)\"?$" "\\1" release "${release}")
if(release STREQUAL "")
  fib_report_refuse("/etc/os-release names no release.")
endif()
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
