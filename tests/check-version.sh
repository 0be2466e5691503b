#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Reads the version resource back out of the linked Windows executable with
# windres and compares it, statement by statement, with the one expected:
# what a user sees in the file's Properties. Comments, blank lines and runs
# of spaces, which differ between binutils versions, do not count.

usage="WINDRES EXECUTABLE EXPECTED"
. "$(dirname "$0")/lib.sh"
[ $# -eq 3 ] || usage

# Statements one to a line, without comments and spaces that say nothing.
statements() {
	sed -e 's|/\*.*\*/||g' -e '/\/\*/,/\*\//d' -e 's/[[:space:]]\{1,\}/ /g' \
		-e 's/^ //' -e 's/ $//' -e '/^$/d'
}
"$1" --input "$2" --output-format rc >"$tmp/read" || exit 2
statements <"$tmp/read" >"$tmp/actual"
statements <"$3" >"$tmp/expected"
if ! diff -u "$tmp/expected" "$tmp/actual"; then
	fail "the version resource of $2 is not as expected (above: - expected, + actual)"
	exit 1
fi
echo "version resource as expected: $(grep -c . "$tmp/actual") statements"
