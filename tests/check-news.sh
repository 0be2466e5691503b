#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks that the newest entry of NEWS names the version and the release
# date that the build takes from debian/changelog.

usage="NEWS VERSION DATE"
. "$(dirname "$0")/lib.sh"
[ $# -eq 3 ] || usage

newest=$(grep -m 1 '^\* Noteworthy changes in release ' "$1")
wanted="* Noteworthy changes in release $2 ($3)"
[ "$newest" = "$wanted" ] || fail "the newest entry of NEWS is \"$newest\", not \"$wanted\""
[ "$failed" -eq 0 ] && echo "NEWS: $newest"
exit $failed
