#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks that the report leaves the process in one write call when
# standard output is a file or a pipe, where the C library buffers it whole.

usage="EXECUTABLE"
. "$(dirname "$0")/lib.sh"
[ $# -eq 1 ] || usage
need strace
for target in file pipe; do
	case $target in
	file) strace -o "$tmp/trace" -e trace=write "$1" >"$tmp/out" ;;
	pipe) strace -o "$tmp/trace" -e trace=write "$1" | cat >"$tmp/out" ;;
	esac
	writes=$(grep -c '^write(' "$tmp/trace")
	if [ "$writes" -ne 1 ]; then
		fail "$writes write calls with standard output to a $target, expected 1:"
		cat "$tmp/trace"
	fi
done
exit $failed
