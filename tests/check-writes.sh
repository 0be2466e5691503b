#!/bin/sh
# SPDX-License-Identifier: MIT
#
# Checks that the report leaves the process in one write call when
# standard output is a file or a pipe, where the C library buffers it whole.
#
# usage: check-writes.sh EXECUTABLE

set -u
if [ $# -ne 1 ]; then
	echo "usage: check-writes.sh EXECUTABLE" >&2
	exit 2
fi
if ! command -v strace >/dev/null 2>&1; then
	echo "strace not found: skipped"
	exit 77
fi

tmp=$(mktemp -d) || exit 2
trap 'rm -rf "$tmp"' EXIT

failed=0
for target in file pipe; do
	case $target in
	file) strace -o "$tmp/trace" -e trace=write "$1" >"$tmp/out" ;;
	pipe) strace -o "$tmp/trace" -e trace=write "$1" | cat >"$tmp/out" ;;
	esac
	writes=$(grep -c '^write(' "$tmp/trace")
	if [ "$writes" -ne 1 ]; then
		echo "FAIL: $writes write calls with standard output to a $target, expected 1:"
		cat "$tmp/trace"
		failed=1
	fi
done
exit $failed
