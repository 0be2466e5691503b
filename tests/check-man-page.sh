#!/bin/sh
# SPDX-License-Identifier: MIT
#
# Renders the man page as man(1) does and fails on any warning from the
# formatter: a bad macro, an unknown escape, a line that does not fit.
#
# usage: check-man-page.sh MAN_PAGE

set -u
if [ $# -ne 1 ]; then
	echo "usage: check-man-page.sh MAN_PAGE" >&2
	exit 2
fi
if ! command -v man >/dev/null 2>&1; then
	echo "man not found: skipped"
	exit 77
fi

tmp=$(mktemp -d) || exit 2
trap 'rm -rf "$tmp"' EXIT

MANWIDTH=80 man --warnings -l "$1" >"$tmp/page" 2>"$tmp/warnings"
status=$?
if [ "$status" -ne 0 ] || [ -s "$tmp/warnings" ] || [ ! -s "$tmp/page" ]; then
	echo "FAIL: man exited $status, warning:"
	cat "$tmp/warnings"
	exit 1
fi
# A stub man, as on minimised systems, prints something else.
if ! grep -q '^FIB-REPORT(1) ' "$tmp/page"; then
	echo "FAIL: man did not render the page:"
	cat "$tmp/page"
	exit 1
fi
head -n 3 "$tmp/page"
