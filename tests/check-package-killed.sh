#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Kills packaging, cpack and all of its process group, as a closed terminal
# (HUP) or a time limit (KILL) does, at moments spread over a whole run,
# and checks each time that the output folder holds the package and its
# bill together, as package.make made them, or neither, and nothing else:
# never one without the other, nor a file half written. A run that is left
# alone, before the kills and after them, leaves both.
#
# PACKAGE_DIR holds package.make's package and bill; CPACK runs CPack on
# the build's configuration.

usage="PACKAGE_DIR CPACK..."
. "$(dirname "$0")/lib.sh"
[ $# -ge 2 ] || usage
earlier=$1
shift
need setsid util-linux
need flock util-linux
unset SOURCE_DATE_EPOCH
moments=25

# held DIR: each file in DIR but CPack's staging folder, with its checksum,
# read under the lock that packaging holds while it changes the folder.
held() {
	# shellcheck disable=SC2016 # the inner shell's own "$0"
	flock "$1" sh -c 'cd "$0" && ls -A | grep -vx _CPack_Packages | while IFS= read -r file; do
		echo "$file $(cksum <"$file")"; done' "$1"
}
package=$(packaged "$earlier") || exit 1
whole=$(held "$earlier")
if [ "$(printf '%s\n' "$whole" | cut -d ' ' -f 1)" != "$(printf '%s\n' "${package%.zip}.cdx.json" "$package")" ]; then
	echo "FAIL: expected a package and its bill in $earlier: $whole"
	exit 1
fi

# run WHAT CPACK...: packages into $tmp/out, which must then hold the
# package and the bill.
out=$tmp/out
run() {
	what=$1
	shift
	"$@" -B "$out" >"$tmp/run.log" 2>&1 || fail "$what: cpack failed: $(cat "$tmp/run.log")"
	[ "$(held "$out")" = "$whole" ] || fail "$what left: $(held "$out")"
}
start=$(date +%s%N)
run "a first run" "$@"
length=$((($(date +%s%N) - start) / 1000000)) # in milliseconds

n=0
while [ "$n" -le "$moments" ]; do
	at=$((length * n / moments)) signal=KILL
	[ $((n % 2)) -eq 0 ] || signal=HUP
	setsid "$@" -B "$out" >"$tmp/killed.log" 2>&1 &
	pid=$!
	sleep "$((at / 1000)).$(printf '%03d' $((at % 1000)))"
	# Its process group, once setsid has made it: before, the process alone.
	kill -s "$signal" -- "-$pid" 2>/dev/null || kill -s "$signal" "$pid" 2>/dev/null
	wait "$pid"
	left=$(held "$out")
	[ -z "$left" ] || [ "$left" = "$whole" ] ||
		fail "$signal after $at of $length ms: the output folder holds: $left"
	n=$((n + 1))
done
run "a run after the kills" "$@"
[ "$failed" -eq 0 ] && echo "$n kills over $length ms, each leaving the package and its bill together or neither"
exit $failed
