#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks the guard in the source that keeps printf msvcrt.dll's: compiled
# with flags that users commonly add, the program builds and its object
# calls msvcrt's printf; compiled so that printf would be MinGW's own, the
# guard refuses it.
#
# COMPILER is the mingw-w64 C++ compiler of the build, NM the nm that reads
# its objects. Each case compiles SOURCE as the build does, with
# __USE_MINGW_ANSI_STDIO=0, and the case's flags after.

usage="COMPILER SOURCE NM"
. "$(dirname "$0")/lib.sh"
[ $# -eq 3 ] || usage
compiler=$1 source=$2 nm=$3
need "$compiler" g++-mingw-w64-i686-win32
need "$nm" binutils-mingw-w64-i686

fail() {
	echo "FAIL (${flags:-no flags}): $*"
	failed=1
}

# msvcrt: the object builds, calls printf by its C name (an i686 one, with
# the leading underscore), which the import library takes to msvcrt.dll,
# and calls none of MinGW's own formatters. refused: the guard's #error
# stops the build.
while IFS=' |' read -r expected flags; do
	rm -f "$tmp/main.o"
	# shellcheck disable=SC2086 # a row's flags are separate words
	"$compiler" -std=c++17 -D__USE_MINGW_ANSI_STDIO=0 $flags \
		-c "$source" -o "$tmp/main.o" >"$tmp/log" 2>&1 </dev/null
	status=$?
	case $expected in
	msvcrt)
		if [ "$status" -ne 0 ]; then
			fail "does not build:"
			cat "$tmp/log"
			continue
		fi
		undefined=$("$nm" -u "$tmp/main.o" | awk '{ print $NF }') || exit 2
		printf '%s\n' "$undefined" | grep -qx '_printf' ||
			fail "the object does not call msvcrt's printf"
		mingw=$(printf '%s\n' "$undefined" | grep '__mingw_.*printf')
		[ -z "$mingw" ] || fail "the object calls MinGW's formatter: $mingw" ;;
	refused)
		if [ "$status" -eq 0 ]; then
			fail "builds, expected the guard to refuse it"
		elif ! grep -q "#error \"printf must be msvcrt.dll's" "$tmp/log"; then
			fail "fails, but not at the guard:"
			cat "$tmp/log"
		fi ;;
	*)
		echo "check-printf.sh: unknown expectation: $expected" >&2
		exit 2 ;;
	esac
done <<'EOF'
msvcrt  |
msvcrt  | -O2 -march=pentium4
msvcrt  | -msse2
msvcrt  | -march=native
msvcrt  | -Os -mavx2
refused | -U__USE_MINGW_ANSI_STDIO -D__USE_MINGW_ANSI_STDIO=1
refused | -U__USE_MINGW_ANSI_STDIO
refused | -include cstdint
refused | -O2 -msse2 -include cstdlib
EOF
[ "$failed" -eq 0 ] && echo "msvcrt's printf under every flag set that builds"
exit $failed
