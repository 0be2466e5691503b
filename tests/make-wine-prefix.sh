#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Makes the tests' wine prefix, once, before any test runs the program in
# it, and checks that it is of the architecture asked for: win32, as on
# 32-bit Windows, or win64, where the 32-bit program runs through WoW64 as
# on 64-bit Windows.
#
# usage: make-wine-prefix.sh PREFIX ARCH HOME COMMAND...
#
# COMMAND runs wine with the tests' settings, WINEPREFIX=PREFIX and
# WINEARCH=ARCH among them, and HOME for wine's home, made here.

usage="PREFIX ARCH HOME COMMAND..."
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
[ $# -ge 4 ] || usage
prefix=$1 arch=$2 home=$3
shift 3

mkdir -p "$home" || exit 2
"$@" wineboot --init || {
	fail "wineboot could not make the prefix $prefix"
	exit 1
}
# A 64-bit prefix keeps the 32-bit system files in syswow64, as 64-bit
# Windows does; a 32-bit one has no such folder.
if [ -d "$prefix/drive_c/windows/syswow64" ]; then
	made=win64
elif [ -d "$prefix/drive_c/windows/system32" ]; then
	made=win32
else
	made=
fi
if [ -z "$made" ]; then
	fail "wineboot made no Windows folder in $prefix"
	exit 1
fi
if [ "$made" != "$arch" ]; then
	fail "$prefix is a $made prefix, not $arch"
	[ "$arch" = win64 ] && echo "a win64 prefix needs wine64 beside wine32 (apt-get install wine64)"
	exit 1
fi
echo "wine prefix: $prefix ($made)"
