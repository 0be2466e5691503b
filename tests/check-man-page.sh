#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Renders the man page as man(1) does and fails on any warning from the
# formatter: a bad macro, an unknown escape, a line that does not fit.

usage="MAN_PAGE"
. "$(dirname "$0")/lib.sh"
[ $# -eq 1 ] || usage
need man man-db

MANWIDTH=80 man --warnings -l "$1" >"$tmp/page" 2>"$tmp/warnings"
status=$?
if [ "$status" -ne 0 ] || [ -s "$tmp/warnings" ] || [ ! -s "$tmp/page" ]; then
	fail "man exited $status, warning:"
	cat "$tmp/warnings"
	exit 1
fi
# A stub man, as on minimised systems, prints something else.
if ! grep -q '^FIB-REPORT(1) ' "$tmp/page"; then
	fail "man did not render the page:"
	cat "$tmp/page"
	exit 1
fi
head -n 3 "$tmp/page"
