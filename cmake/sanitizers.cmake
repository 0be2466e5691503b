# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Injected by the "sanitize" preset through CMAKE_PROJECT_INCLUDE: builds
# every target with AddressSanitizer and UndefinedBehaviorSanitizer, and
# makes any finding fatal so that the test that met it fails.
add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
