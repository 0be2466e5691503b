#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks the PE header and import table of the Windows executable: what
# makes it load and run on every Windows that its README names, and what
# keeps two builds of one commit byte-identical.
#
# IMPORTS lists, one "DLL function" a line, the functions that the
# executable may import (its header says why each may). MAX_BYTES, if
# given, bounds the size of the file.

usage="OBJDUMP EXECUTABLE IMPORTS [MAX_BYTES]"
. "$(dirname "$0")/lib.sh"
{ [ $# -ge 3 ] && [ $# -le 4 ]; } || usage
objdump=$1 executable=$2 allowed=$3 max_bytes=${4:-}

# objdump prints the link time in local time.
headers=$(TZ=UTC0 "$objdump" -p "$executable") || exit 2
sections=$("$objdump" -h "$executable") || exit 2

field() {
	printf '%s\n' "$headers" | sed -n "s|^$1[[:space:]]*||p"
}
has_line() {
	printf '%s\n' "$headers" | grep -q "$1"
}

has_line 'file format pei-i386$' || fail "not an i386 PE image"
has_line '^Magic[[:space:]]*010b[[:space:]]*(PE32)$' || fail "not PE32"
has_line '^Subsystem[[:space:]].*(Windows CUI)$' || fail "not a console (Windows CUI) program"

# Address space layout randomisation needs the relocations to stay.
for flag in DYNAMIC_BASE NX_COMPAT TERMINAL_SERVICE_AWARE; do
	has_line "^[[:space:]]*$flag\$" || fail "DllCharacteristics lacks $flag"
done
printf '%s\n' "$sections" | awk '$2 == ".reloc" { found = 1 } END { exit !found }' ||
	fail "no .reloc section"

# Windows XP is version 5.1; a higher version keeps it from loading.
for kind in OSystem Subsystem; do
	major=$(field "Major${kind}Version")
	minor=$(field "Minor${kind}Version")
	if [ -z "$major" ] || [ -z "$minor" ] ||
		[ "$major" -gt 5 ] || { [ "$major" -eq 5 ] && [ "$minor" -gt 1 ]; }; then
		fail "Major/Minor${kind}Version is ${major:-?}.${minor:-?}, above 5.1"
	fi
done

# No link time, so that the header is the same in every build.
[ "$(field 'Time/Date')" = "Thu Jan  1 00:00:00 1970" ] ||
	fail "the header holds a link time: $(field 'Time/Date')"

# The import table: "DLL function" for every imported function. A line
# read wrongly gives a name that is not in the list, and fails.
imports "$objdump" "$executable" >"$tmp/imports" || exit 2
imports=$(grep ' ' "$tmp/imports" | sort -u)
[ -n "$imports" ] || fail "no imports found in the output of $objdump -p"
printf '%s\n' "$imports" | grep -qx 'msvcrt.dll printf' ||
	fail "printf is not imported from msvcrt.dll"
unexpected=$(printf '%s\n' "$imports" | grep -vxF -f "$allowed")
[ -z "$unexpected" ] || fail "imports outside $allowed:
$unexpected"

if [ -n "$max_bytes" ]; then
	bytes=$(wc -c <"$executable")
	[ "$bytes" -le "$max_bytes" ] || fail "$bytes bytes, above $max_bytes"
fi

[ "$failed" -eq 0 ] && echo "PE32 i386 console program for Windows 5.1 and later, imports as listed, $(wc -c <"$executable") bytes"
exit $failed
