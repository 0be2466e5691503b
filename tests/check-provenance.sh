#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks the build's provenance against dpkg's own database, at anchors
# that the compiler itself names: its driver, g++'s cc1plus, the linker, the
# stdio.h that it reads, the C runtime's start file and the runtime
# libraries, and the CMake that configured the tree. Each must be on its
# line, with the package that dpkg says owns it and that package's
# installed version; and every line's version must be dpkg's. Then the
# same through ccache, run as a link of the compiler's name: the compiler
# that it runs is on its line, with each link on the way to it that a
# package owns. Without dpkg, or where it owns none of the toolchain, there
# is no provenance to check.
#
# SETTINGS are the build's settings of its provenance step. With BUILD and
# CONFIG, it makes the provenance of that build tree first.

usage="PROVENANCE COMPILER CMAKE SETTINGS [BUILD CONFIG]"
. "$(dirname "$0")/lib.sh"
[ $# -eq 4 ] || [ $# -eq 6 ] || usage
provenance=$1 compiler=$2 cmake=$3 settings=$4
need dpkg-query dpkg
[ -n "$(owners "$(command -v "$compiler")")" ] || skip "dpkg knows no package of $compiler"
[ $# -eq 4 ] || "$cmake" --build "$5" --config "$6" --target provenance || { fail "cannot make $provenance"; exit 1; }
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
while provenance_line; do
	[ "$owner" = - ] || [ "$(version "$owner")" = "$version" ] ||
		fail "$role $path: $owner $version, and dpkg has \"$(version "$owner")\""
done <"$provenance"

# A stand-in for ccache: it runs the program of its link's name that comes
# next on the PATH.
name=${compiler##*/}
mkdir "$tmp/bin" "$tmp/masquerade" || exit 2
# shellcheck disable=SC2016 # the stand-in's own
printf '#!/bin/sh\nPATH=${PATH#*:} exec "${0##*/}" "$@"\n' >"$tmp/bin/ccache" && chmod +x "$tmp/bin/ccache" &&
	ln -s ../bin/ccache "$tmp/masquerade/$name" || exit 2
PATH="$tmp/masquerade:$PATH" "$cmake" -D SETTINGS="$settings" -D COMPILER="$tmp/masquerade/$name" \
	-D OUTPUT="$tmp/ccache.provenance" -P "$here/../cmake/provenance.cmake" || { fail "no provenance through ccache"; exit 1; }
provenance=$tmp/ccache.provenance
link=$(command -v "$name")
line tool "$link"
while [ -L "$link" ]; do
	owner=$(LC_ALL=C dpkg-query --search "$link" 2>/dev/null | sed -n 's/^\([^ ,:]*\)[^ ]*: .*/\1/p')
	[ -z "$owner" ] || grep -qxF -- "via $owner $(version "$owner") $link" "$provenance" ||
		fail "through ccache, no line \"via $owner $(version "$owner") $link\""
	target=$(readlink "$link")
	case $target in /*) link=$target ;; *) link=$(dirname "$link")/$target ;; esac
done

[ "$failed" -eq 0 ] && echo "$1: every anchor as dpkg says, through ccache too"
exit $failed
