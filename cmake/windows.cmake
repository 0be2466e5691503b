# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# The Windows executable: msvcrt.dll's printf, everything else linked in so
# that it needs no MinGW DLL beside it, and a version resource.

if(MINGW)
  # src/main.cpp says why the macro is 0.
  target_compile_definitions(fib-report PRIVATE __USE_MINGW_ANSI_STDIO=0)
  # No link time in the PE header, so that a commit always links to the
  # same bytes; Terminal Server aware, as MSVC links every console program.
  # Stripped here, not by CPack, whose strip dates the header, and without
  # the unwind tables that nothing reads (see the script, named relative to
  # the build tree where the linker runs: CMake's link command keeps a "$"
  # of its path escaped).
  configure_file(${CMAKE_CURRENT_LIST_DIR}/discard-unwind-tables.ld discard-unwind-tables.ld COPYONLY)
  target_link_options(fib-report PRIVATE
    -static -Wl,--no-insert-timestamp,--tsaware
    "$<$<CONFIG:Release,MinSizeRel>:-s;-Tdiscard-unwind-tables.ld>")
  set_property(TARGET fib-report APPEND PROPERTY
    LINK_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/discard-unwind-tables.ld)
endif()

# windres hands the .rc file's path to its preprocessor through a shell,
# which takes quotes, dollars and backquotes for its own (--use-temp-file
# breaks on spaces instead): it gets a name relative to the build tree.
configure_file(${PROJECT_SOURCE_DIR}/src/version.rc.in version.rc @ONLY)
add_custom_command(OUTPUT version-rc.o
  COMMAND ${CMAKE_RC_COMPILER} -O coff version.rc version-rc.o
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/version.rc
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  COMMENT "Compiling the version resource"
  VERBATIM)
target_sources(fib-report PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/version-rc.o)
