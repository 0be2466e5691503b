#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks that a package carries the notices that the licences of the code
# in its program ask for: every package that the build's provenance names
# and that the licence table marks "notice" must have its Debian copyright
# file, whole and line for line, in the package's notices file. A package
# that ships no notices file may name none such.

usage="PROVENANCE TABLE CMAKE PACKAGE_DIR"
. "$(dirname "$0")/lib.sh"
[ $# -eq 4 ] || usage
provenance=$1 table=$2 cmake=$3
package=$(packaged "$4") || exit 1
unpack "$4/$package" "$tmp/unpacked" || exit 1
notices=$(find "$tmp/unpacked" -name THIRD-PARTY-NOTICES.txt)
echo "$package holds ${notices:-no notices}"

[ -f "$provenance" ] || { fail "no provenance $provenance"; exit 1; }
while provenance_line; do
	[ "$owner" = - ] || echo "$owner"
done <"$provenance" >"$tmp/named"
sort -u "$tmp/named" >"$tmp/packages"
[ -s "$tmp/packages" ] || fail "$provenance names no package"
licences "$table" >"$tmp/licences" || exit 1
awk '$2 == "notice" { print $1 }' "$tmp/licences" | sort -u >"$tmp/noticed"
[ -s "$tmp/noticed" ] || fail "$table marks no package \"notice\""
for name in $(comm -12 "$tmp/packages" "$tmp/noticed"); do
	copyright=/usr/share/doc/$name/copyright
	if [ -z "$notices" ]; then
		fail "$name asks for its notice, and $package ships no notices"
		continue
	fi
	# The copyright file's lines, with either line ends, in one run.
	awk '{ print }' "$copyright" >"$tmp/copyright"
	tr -d '\r' <"$notices" | awk '{ print }' >"$tmp/notices"
	lines=$(wc -l <"$tmp/copyright")
	found=$(grep -nxF -- "$(head -n 1 "$tmp/copyright")" "$tmp/notices" | cut -d : -f 1 | while read -r at; do
		sed -n "$at,$((at + lines - 1))p" "$tmp/notices" | cmp -s - "$tmp/copyright" && echo "$at"
	done)
	if [ -n "$found" ]; then
		echo "$name: its notice is there"
	else
		fail "$package lacks $copyright, the notice that $name asks for"
	fi
done
exit $failed
