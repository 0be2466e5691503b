#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks that an executable loads exactly the shared libraries named.

usage="OBJDUMP EXECUTABLE LIBRARY..."
. "$(dirname "$0")/lib.sh"
[ $# -ge 3 ] || usage
objdump=$1 executable=$2
shift 2

imports "$objdump" "$executable" >"$tmp/imports" || exit 2
actual=$(grep -v ' ' "$tmp/imports" | sort)
wanted=$(printf '%s\n' "$@" | sort)

if [ "$actual" != "$wanted" ]; then
	fail "$executable loads:"
	printf '%s\n' "$actual" | sed 's/^/  /'
	echo "expected only:"
	printf '%s\n' "$wanted" | sed 's/^/  /'
else
	echo "loads only: $(printf '%s\n' "$actual" | tr '\n' ' ')"
fi
exit $failed
