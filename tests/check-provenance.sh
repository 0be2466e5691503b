#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks the build's provenance against dpkg's own database, at anchors
# that the compiler itself names: its driver, g++'s cc1plus, the linker, the
# stdio.h that it reads, the C runtime's start file and the runtime
# libraries, and the CMake that configured the tree. Each must be on its
# line, with the package that dpkg says owns it and that package's
# installed version; and every line's version must be dpkg's. Without
# dpkg, there is no provenance to check.
#
# usage: check-provenance.sh PROVENANCE COMPILER CMAKE [BUILD CONFIG]
#
# With BUILD and CONFIG, it makes the provenance of that build tree first.

usage="PROVENANCE COMPILER CMAKE [BUILD CONFIG]"
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
[ $# -eq 3 ] || [ $# -eq 5 ] || usage
provenance=$1 compiler=$2 cmake=$3
need dpkg-query dpkg
[ $# -eq 3 ] || "$cmake" --build "$4" --config "$5" --target provenance || { fail "cannot make $provenance"; exit 1; }
[ -f "$provenance" ] || { fail "no provenance $provenance"; exit 1; }

# line ROLE PATH: the line that the provenance must have for the file that
# PATH is, for each package that dpkg says owns it.
line() {
	real=$(readlink -f -- "$2") || { fail "$2 is not there"; return; }
	names=$(owners "$real")
	[ -n "$names" ] || { fail "dpkg knows no package of $real"; return; }
	for owner in $names; do
		version=$(version "$owner")
		grep -qxF -- "$1 $owner $version $real" "$provenance" ||
			fail "no line \"$1 $owner $version $real\""
	done
}
# The anchors, as the compiler reports them.
prog() {
	found=$("$compiler" -print-prog-name="$1")
	case $found in /*) echo "$found" ;; *) command -v "$found" ;; esac
}
line cmake "$(command -v "$cmake")"
line tool "$(command -v "$compiler")"
# clang++ compiles in a process of its own; g++ runs cc1plus.
case $("$compiler" --version) in *clang*) ;; *) line tool "$(prog cc1plus)" ;; esac
line tool "$(prog ld)"
stdio=$(printf '#include <stdio.h>\n' | "$compiler" -x c++ -H -fsyntax-only - 2>&1 >/dev/null | sed -n '1s/^\. //p')
line header "$stdio"
case $("$compiler" -dumpmachine) in
*mingw*) start=crt2.o libraries="libgcc.a libmsvcrt.a" ;;
*) start=Scrt1.o libraries="libgcc.a libstdc++.a libc.so.6" ;;
esac
line link "$("$compiler" -print-file-name=$start)"
line linked "$("$compiler" -print-file-name=$start)"
for library in $libraries; do
	line link "$("$compiler" -print-file-name="$library")"
done

# Every version is the installed one.
grep -v '^type \|^flag ' "$provenance" | while read -r role package version path; do
	[ "$package" = - ] && continue
	have=$(version "$package")
	[ "$have" = "$version" ] || echo "FAIL: $role $path: $package $version, and dpkg has \"$have\""
done | grep . && failed=1

[ "$failed" -eq 0 ] && echo "$provenance: every anchor as dpkg says"
exit $failed
