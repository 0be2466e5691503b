#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Interrupts a test script, hold-tmp.sh, once it has made its $tmp, with
# each of INT, TERM and HUP: sent to its process group, as a terminal sends
# them to its foreground job, and to the script alone, as kill(1) does; and
# with PIPE, as when the reader of its output, CTest, has gone. Each time it
# must end by that signal, and leave nothing behind.
#
# DIR, emptied first, holds each run's TMPDIR, so that what is left in it
# is what the script left; it is removed when all is well.

usage="DIR"
. "$(dirname "$0")/lib.sh"
[ $# -eq 1 ] || usage
dir=$1
need setsid util-linux
rm -rf "$dir" && mkdir -p "$dir" || exit 2

held() {
	find "$run" -name held
}
while read -r signal target; do
	run=$dir/$signal-$target
	mkdir "$run" || exit 2
	# A group of its own, as a terminal gives its job. A shell starts a
	# job in the background with INT ignored, which a script cannot trap
	# then: env gives the signals their default actions back.
	TMPDIR=$run setsid env --default-signal=INT,TERM,HUP,PIPE sh "$here/hold-tmp.sh" </dev/null &
	pid=$!
	n=0
	while [ -z "$(held)" ] && [ "$n" -lt 100 ]; do
		sleep 0.1
		n=$((n + 1))
	done
	if [ -z "$(held)" ]; then
		fail "$signal to the $target: in 10 seconds, hold-tmp.sh made no \$tmp/held in $run"
		kill -s KILL -- "-$pid"
		wait "$pid"
		continue
	fi
	case $target in
	group) kill -s "$signal" -- "-$pid" ;;
	script) kill -s "$signal" "$pid" ;;
	*) echo "check-interrupt.sh: unknown target: $target" >&2; exit 2 ;;
	esac
	wait "$pid"
	status=$?
	if [ "$status" -le 128 ] || [ "$(kill -l "$status")" != "$signal" ]; then
		fail "$signal to the $target: exit status $status, expected an end by SIG$signal"
	fi
	left=$(cd "$run" && find . ! -name .)
	[ -z "$left" ] || fail "$signal to the $target: left in its TMPDIR: $left"
done <<'ROWS'
INT group
TERM group
HUP group
INT script
TERM script
HUP script
PIPE script
ROWS
[ "$failed" -eq 0 ] || exit 1
rm -rf "$dir"
echo "interrupted by INT, TERM and HUP, in its group and alone, and by PIPE: ended by each, and left nothing"
