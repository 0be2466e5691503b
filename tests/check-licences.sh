#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks how the licence table judges a package: a row names a package, or
# with "*" for a version a family of them, whose licence does not change
# with GCC's version. The build's reader (cmake/third-party.cmake) and the
# tests' (lib.sh) must give each name of a table of cases the row written
# here by hand. Then the notices of the program that MAP describes are
# written with the table as it is, and with each row that judges a package
# linked into the program left out, which must stop it, naming the package.

usage="CMAKE TABLE MAP"
. "$(dirname "$0")/lib.sh"
[ $# -eq 3 ] || usage
cmake=$1 table=$2 map=$3
need dpkg-query dpkg

# NAME ROW: the row that judges the package NAME, "-" for none.
while read -r name want; do
	row=$(licence_of "$table" "$name" | cut -d ' ' -f 1)
	# shellcheck disable=SC2016 # CMake's own ${...}
	printf 'cmake_minimum_required(VERSION 3.25)\ninclude([==[%s]==])\nfib_report_licences([==[%s]==])\nfib_report_row(row [==[%s]==])\nif(row)\n  message("${fib_report_name_${row}}")\nendif()\n' \
		"$here/../cmake/third-party.cmake" "$table" "$name" >"$tmp/row.cmake"
	built=$("$cmake" -P "$tmp/row.cmake" 2>&1) || { fail "$name: the build's reader fails: $built"; continue; }
	[ "${row:--}" = "$want" ] || fail "$name: the tests' reader gives ${row:-no row}, not $want"
	[ "${built:--}" = "$want" ] || fail "$name: the build's reader gives ${built:-no row}, not $want"
done <<CASES
libgcc-12-dev libgcc-*-dev
libgcc-16-dev libgcc-*-dev
libgcc-16.1-dev libgcc-*-dev
libgcc-dev -
libgcc--dev -
libgcc-x-dev -
libgcc-16-dev-x -
libstdc++-14-dev libstdc++-*-dev
libstdc++x14-dev -
mingw-w64-i686-dev mingw-w64-i686-dev
mingw-w64-i686-devx -
gcc-mingw-w64-i686-win32 gcc-mingw-w64-i686-win32
libc6 libc6
libc6-dev libc6-dev
libc6-dev-i386 -
CASES

# notices TABLE: writes the notices of the program with TABLE, as its build does.
notices() {
	"$cmake" -D MAP="$map" -D TABLE="$1" -D PROGRAM=fib-report -D OUTPUT="$tmp/notices" -D SHIPPED=ON \
		-P "$here/../cmake/third-party-notices.cmake" >"$tmp/log" 2>&1
}
notices "$table" || fail "the notices cannot be written with $table: $(cat "$tmp/log")"
linked "$map" >"$tmp/linked" || exit 1
while IFS= read -r file; do owners "${file%(*}"; done <"$tmp/linked" | sort -u >"$tmp/packages"
[ -s "$tmp/packages" ] || { fail "$map names nothing linked in from a package"; exit 1; }
while read -r package; do
	row=$(licence_of "$table" "$package" | cut -d ' ' -f 1)
	grep -v "^$(printf '%s\n' "$row" | sed 's/[.*+[]/\\&/g') " "$table" >"$tmp/without"
	if notices "$tmp/without"; then
		fail "without the row $row, the notices name $package all the same"
	elif ! tr -s ' \n' '  ' <"$tmp/log" | grep -qF "links code from $package, not in $tmp/without"; then
		fail "without the row $row, it fails without naming $package: $(cat "$tmp/log")"
	else
		echo "without the row $row: refused, naming $package"
	fi
done <"$tmp/packages"
exit $failed
