#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Makes the tests' wine prefix, once, before any test runs the program in
# it, and checks that it is of the architecture asked for: win32, as on
# 32-bit Windows, or win64, where the 32-bit program runs through WoW64 as
# on 64-bit Windows. Then starts the one wine server that all the tests'
# programs share, and boots its session; end-wine-server.sh ends it.
#
# WINE and WINESERVER run with the tests' settings, arguments of env(1),
# WINEPREFIX=PREFIX and WINEARCH=ARCH among them, and HOME for wine's home,
# made here. What the session's own processes write goes to PREFIX.log.

usage="PREFIX ARCH HOME WINE WINESERVER SETTING..."
. "$(dirname "$0")/lib.sh"
[ $# -ge 6 ] || usage
prefix=$1 arch=$2 home=$3 wine=$4 wineserver=$5
shift 5

mkdir -p "$home" || exit 2
# The server of a run that was interrupted would still hold the prefix.
env "$@" "$wineserver" -k 2>/dev/null
env "$@" "$wineserver" -w || exit 1
env "$@" "$wine" wineboot --init || { fail "wineboot could not make the prefix $prefix"; exit 1; }
# wineboot returns before its server has written the registry: the
# prefix is whole when that server has ended.
env "$@" "$wineserver" -w || exit 1
# A 64-bit prefix keeps the 32-bit system files in syswow64, as 64-bit
# Windows does; a 32-bit one has no such folder.
made=
[ -d "$prefix/drive_c/windows/system32" ] && made=win32
[ -d "$prefix/drive_c/windows/syswow64" ] && made=win64
[ -n "$made" ] || { fail "wineboot made no Windows folder in $prefix"; exit 1; }
if [ "$made" != "$arch" ]; then
	fail "$prefix is a $made prefix, not $arch"
	[ "$arch" = win64 ] && echo "a win64 prefix needs wine64 beside wine32 (apt-get install wine64)"
	exit 1
fi
[ -f "$prefix/system.reg" ] || { fail "the server of wineboot left no registry in $prefix"; exit 1; }
echo "wine prefix: $prefix ($made)"

# Debian's wine server ends as soon as its last program has (-p0): a
# program that starts then loses the server ("recvmsg: Connection reset by
# peer"), and the next one boots a new session, whose processes write into
# that test's standard error. So one server stays for the whole run, its
# session booted here, with output of its own: CTest would wait for the
# processes that hold a test's.
{
	env "$@" "$wineserver" -p && env "$@" "$wine" wineboot --init
} </dev/null >"$prefix.log" 2>&1 || {
	fail "the wine server of $prefix did not start:"
	cat "$prefix.log"
	exit 1
}
