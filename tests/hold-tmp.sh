#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Makes its $tmp, as every test script does, and a file "held" in it, then
# waits ten seconds, in steps of one: check-interrupt.sh interrupts it on
# the way.

usage=""
. "$(dirname "$0")/lib.sh"
[ $# -eq 0 ] || usage
: >"$tmp/held" || exit 2
for _ in 1 2 3 4 5 6 7 8 9 10; do
	sleep 1
done
exit 0
