#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Measures what a whole run of fib-report costs against copying the same
# 286 bytes from a file with cat: wall time with hyperfine, and instructions
# executed with valgrind's callgrind, where each is installed. The goal is
# a ratio at or below 1.
#
# usage: bench/compare-with-cat.sh [PROGRAM]    (default: build/fib-report)

set -u
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/fib-report}
report=$here/../tests/expected/report.txt
cat=$(command -v cat)

if [ ! -x "$program" ]; then
	echo "compare-with-cat.sh: $program: not built (cmake -S . -B build && cmake --build build)" >&2
	exit 1
fi
if ! "$program" | cmp -s - "$report"; then
	echo "compare-with-cat.sh: $program does not print the expected report" >&2
	exit 1
fi

measured=0
if command -v hyperfine >/dev/null 2>&1; then
	hyperfine --shell=none --warmup 100 --runs 2000 \
		--command-name fib-report "$program" \
		--command-name cat "$cat $report"
	measured=1
else
	echo "hyperfine not found (apt-get install hyperfine): no wall time"
fi

instructions() {
	valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
		sed -n 's/.*Collected : *//p'
}
if command -v valgrind >/dev/null 2>&1; then
	ours=$(instructions "$program")
	theirs=$(instructions "$cat" "$report")
	echo
	echo "instructions, whole process (callgrind):"
	printf '  fib-report  %10s\n' "$ours"
	printf '  cat         %10s\n' "$theirs"
	awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "  ratio       %10.3f\n", a / b }'
	measured=1
else
	echo "valgrind not found: no instruction counts"
fi

[ "$measured" -eq 1 ]
