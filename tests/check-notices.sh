#!/bin/sh
# SPDX-License-Identifier: MIT
#
# Checks that a package carries the notices that the licences of the code
# linked into its program ask for: reads the link map, finds the Debian
# package of every third-party file in it, and looks each package up in
# the licence table. Fails when a package is not in the table, or asks for
# its notice and a notices file lacks its Debian copyright file.
#
# usage: check-notices.sh MAP BUILD_DIR TABLE [NOTICES... | --package CMAKE PACKAGE_DIR]
#
# MAP is GNU ld's link map, its names relative to BUILD_DIR, where the
# linker ran and the project's own files are. No NOTICES means that the
# package ships none, so no package may ask for one.

usage="MAP BUILD_DIR TABLE [NOTICES... | --package CMAKE PACKAGE_DIR]"
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
[ $# -ge 3 ] || usage
map=$1 table=$3
build=$(cd "$2" && pwd -P) || exit 2
shift 3
[ -f "$map" ] || {
	echo "FAIL: no link map $map"
	exit 1
}
# --package: the notices files are those in the one package in PACKAGE_DIR,
# unpacked as a user would.
if [ "${1:-}" = --package ] && [ $# -eq 3 ]; then
	cmake=$2
	package=$(cd "$3" && ls -- *.zip *.tar.gz 2>/dev/null)
	unpack "$3/$package" "$tmp/unpacked" || exit 2
	# shellcheck disable=SC2046 # no path in the package has a space
	set -- $(find "$tmp/unpacked" -name THIRD-PARTY-NOTICES.txt)
	echo "$package holds ${*:-no notices}"
fi


# What the map names: the archive members it included, by their archive;
# the object files it loaded; and the owners of the input sections it
# placed, as ld leaves the LOAD lines out when its script is extended with
# INSERT. Archives that gave no member, shared libraries and linker scripts
# put nothing into the program.
in_build() {
	(cd "$build" && realpath -e -- "$1") 2>/dev/null
}
{
	sed -n '/^Archive member included/,/^$/s/^\([^ ][^(]*\)(.*/\1/p' "$map"
	sed -n 's/^LOAD \(.*\.o\(bj\)\{0,1\}\)$/\1/p' "$map"
	awk '$1 ~ /^0x/ && $2 ~ /^0x/ && NF > 2 { sub(/^ *0x[0-9a-f]+ +0x[0-9a-f]+ +/, ""); print }
	     $2 ~ /^0x/ && $3 ~ /^0x/ && NF > 3 { sub(/^ *[^ ]+ +0x[0-9a-f]+ +0x[0-9a-f]+ +/, ""); print }' "$map" |
		grep -v '(' # archive members are counted above, with their archive
} | sort -u | while IFS= read -r name; do
	# Names that are no file are the script's own statements: LONG 0x0.
	real=$(in_build "$name") || continue
	case $real in "$build"/*) ;; *) echo "$real" ;; esac
done | sort -u >"$tmp/files"
[ -s "$tmp/files" ] || fail "$map names no third-party file: the start-up code at least is one"

# One dpkg-query for all. dpkg records a file at the path its package
# installs, which may go through a link of the root such as /lib -> usr/lib.
while IFS= read -r real; do
	echo "$real $real"
	for link in /*; do
		if [ -L "$link" ] && [ -d "$link" ]; then
			target=$(realpath -- "$link")
			case $real in "$target"/*) echo "$real $link${real#"$target"}" ;; esac
		fi
	done
done <"$tmp/files" >"$tmp/paths"
# shellcheck disable=SC2046 # one path a line, none with spaces
LC_ALL=C dpkg-query --search $(cut -d ' ' -f 2 "$tmp/paths") 2>/dev/null |
	grep -v '^diversion by ' >"$tmp/owners"
# Each line is "package[:arch][, package[:arch]...]: path".
sed 's|^[^/]*: /|/|' "$tmp/owners" >"$tmp/owned"
while IFS= read -r real; do
	awk -v r="$real" '$1 == r { print $2 }' "$tmp/paths" >"$tmp/candidates"
	grep -qxFf "$tmp/candidates" "$tmp/owned" || fail "no Debian package owns $real, which is linked in"
done <"$tmp/files"
sed 's|: /.*||; s/, /\n/g' "$tmp/owners" | sed 's/:.*//' | sort -u >"$tmp/packages"

for notices in "$@"; do
	[ -f "$notices" ] || fail "no notices file $notices"
done

# Each package by the table: a notice asked for must be in every notices
# file, the whole copyright file line for line, with either line ends.
while IFS= read -r package; do
	verdict=$(awk -v p="$package" '$1 == p && !/^#/ { print $2 }' "$table")
	case $verdict in
	none)
		echo "$package: asks for no notice"
		;;
	notice)
		copyright=/usr/share/doc/$package/copyright
		[ $# -gt 0 ] || fail "$package asks for its notice, and the package ships no notices"
		awk '{ print }' "$copyright" >"$tmp/copyright"
		lines=$(wc -l <"$tmp/copyright")
		first=$(head -n 1 "$tmp/copyright")
		for notices in "$@"; do
			tr -d '\r' <"$notices" | awk '{ print }' >"$tmp/notices"
			found=$(grep -nxF -- "$first" "$tmp/notices" | cut -d : -f 1 | while read -r at; do
				sed -n "$at,$((at + lines - 1))p" "$tmp/notices" | cmp -s - "$tmp/copyright" && echo "$at"
			done)
			[ -n "$found" ] || fail "$notices lacks $copyright, the notice that $package asks for"
		done
		echo "$package: asks for its notice"
		;;
	*)
		fail "$package puts code into the program and is not in $table"
		;;
	esac
done <"$tmp/packages"

exit $failed
