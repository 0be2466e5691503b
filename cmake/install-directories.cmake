# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Run by cmake --install before and after the files, given the destinations
# in fib_report_directories: CMake makes directories with the umask applied
# (CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS too, in CMake 3.25). Each
# that the install adds becomes rwxr-xr-x, as install -d makes them; those
# that were there are left as they are.

if(NOT DEFINED fib_report_added_directories)
  set(fib_report_added_directories)
  foreach(directory IN LISTS fib_report_directories)
    if(NOT IS_ABSOLUTE "${directory}")
      set(directory "${CMAKE_INSTALL_PREFIX}/${directory}")
    endif()
    set(directory "$ENV{DESTDIR}${directory}")
    while(NOT EXISTS "${directory}")
      list(APPEND fib_report_added_directories "${directory}")
      get_filename_component(directory "${directory}" DIRECTORY)
    endwhile()
  endforeach()
elseif(fib_report_added_directories)
  file(CHMOD ${fib_report_added_directories} DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
