#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks that a package carries the notices that the licences of the code
# in its program ask for: every package that owns what the link MAP says
# the linker put in, and that the licence table marks "notice", must have
# its Debian copyright file, whole and line for line, in the package's
# notices file. A package that ships no notices file may name none such.

usage="MAP TABLE CMAKE PACKAGE_DIR"
. "$(dirname "$0")/lib.sh"
[ $# -eq 4 ] || usage
map=$1 table=$2 cmake=$3
need dpkg-query dpkg
package=$(packaged "$4") || exit 1
unpack "$4/$package" "$tmp/unpacked" || exit 1
notices=$(find "$tmp/unpacked" -name THIRD-PARTY-NOTICES.txt)
echo "$package holds ${notices:-no notices}"

linked "$map" >"$tmp/linked" || exit 1
while IFS= read -r file; do
	owner=$(owners "${file%(*}")
	[ -n "$owner" ] || fail "no Debian package owns $file, which the program holds" >&2
	echo "$owner"
done <"$tmp/linked" >"$tmp/named"
sort -u "$tmp/named" >"$tmp/packages"
[ -s "$tmp/packages" ] || fail "$map names nothing linked in from a package"
while read -r name; do
	row=$(licence_of "$table" "$name") || exit 1
	[ -n "$row" ] || fail "$name is linked in, and $table does not judge it" >&2
	case $row in *' notice '*) echo "$name" ;; esac
done <"$tmp/packages" >"$tmp/noticed"
[ "$failed" -eq 0 ] || exit 1
while read -r name; do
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
done <"$tmp/noticed"
exit $failed
