# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# What cmake --install puts where, and so what each package holds, and how
# CPack makes the Windows one. FIB_REPORT_INSTALLED_FILES lists every
# installed file, relative to the prefix, the program first, for the tests.

if(WIN32)
  # One folder: the .exe with its README and licence beside it, as text
  # files that open with a double click, with the CR LF that every Notepad
  # shows as line ends.
  configure_file(doc/README-windows.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS fib-report RUNTIME DESTINATION .)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
    ${FIB_REPORT_NOTICES} DESTINATION .)
  set(FIB_REPORT_INSTALLED_FILES fib-report.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)

  # Packaged by CPack as a ZIP with a software bill beside it, the same bytes
  # wherever and whenever it is packaged, through the scripts below (their
  # headers say how). The Linux program is packaged by debian/rules.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_FIB_REPORT_EXECUTABLE fib-report.exe)
  set(CPACK_SOURCE_GENERATOR "")
  # The dates, in seconds since 1970 (UTC), that the ZIP can hold: its
  # entries' exact time is 32 bits unsigned, up to 2106-02-07, and
  # strip-nondeterminism dates none before 1980-01-01 12:01, so that no time
  # zone takes the DOS time before its start.
  set(CPACK_FIB_REPORT_DATES 315576060 4294967295)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package-inputs.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-bom.cmake)
  set(CPACK_FIB_REPORT_OBJDUMP ${CMAKE_OBJDUMP})
  set(CPACK_FIB_REPORT_RELEASE_TIME ${FIB_REPORT_RELEASE_TIME})
  # The bill's settings of each build type (cmake_install.cmake installs
  # Release from a multi-config tree, if not told otherwise).
  string(REPLACE "$<CONFIG>" "<CONFIG>" CPACK_FIB_REPORT_SETTINGS_OF "${FIB_REPORT_BILL_SETTINGS}")
  include(CPack)
else()
  # Installed files are rw-r--r-- or rwxr-xr-x, and so, through the script
  # run before and after them, are the directories the install adds.
  set(directories ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_DOCDIR} ${CMAKE_INSTALL_MANDIR}/man1)
  install(CODE "set(fib_report_directories [[${directories}]])")
  install(SCRIPT cmake/install-directories.cmake)
  install(TARGETS fib-report)
  # The README and the man page name the licence and NEWS as shipped: a
  # Debian package has the licence as its copyright file, and gzips NEWS.
  # debian/rules says so with this option, and checks the names in the .deb.
  option(FIB_REPORT_DEBIAN_DOCS "Name the licence and NEWS as a Debian package ships them: copyright, NEWS.gz" OFF)
  if(FIB_REPORT_DEBIAN_DOCS)
    set(docs NEWS)
    set(licence copyright)
    set(news NEWS.gz)
  else()
    set(docs NEWS LICENSE)
    set(licence LICENSE)
    set(news NEWS)
  endif()
  set(fib_report_docs LICENSE=${licence} NEWS=${news})
  include(cmake/installed-readme.cmake)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.md ${docs} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(FIB_REPORT_LICENCE ${CMAKE_INSTALL_FULL_DOCDIR}/${licence})
  configure_file(doc/fib-report.1.in fib-report.1 @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/fib-report.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(SCRIPT cmake/install-directories.cmake)
  list(TRANSFORM docs PREPEND ${CMAKE_INSTALL_DOCDIR}/)
  set(FIB_REPORT_INSTALLED_FILES
    ${CMAKE_INSTALL_BINDIR}/fib-report
    ${CMAKE_INSTALL_DOCDIR}/README.md
    ${docs}
    ${CMAKE_INSTALL_MANDIR}/man1/fib-report.1)
endif()
