#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks that the newest entries of NEWS and debian/changelog name the
# version and the release date that the build sets.
#
# usage: check-news.sh NEWS CHANGELOG VERSION DATE

usage="NEWS CHANGELOG VERSION DATE"
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
[ $# -eq 4 ] || usage

newest=$(grep -m 1 '^\* Noteworthy changes in release ' "$1")
wanted="* Noteworthy changes in release $3 ($4)"
[ "$newest" = "$wanted" ] || fail "the newest entry of NEWS is \"$newest\", not \"$wanted\""

# The changelog's first entry: "fib-report (VERSION) ...", then its
# trailer " -- NAME <ADDRESS>  DATE".
version=$(sed -n '1s/^fib-report (\([^)]*\)) .*/\1/p' "$2")
date=$(sed -n 's/^ -- .*>  \(.*\)$/\1/p' "$2" | head -n 1)
day=$(LC_ALL=C date -u -d "$date" +%Y-%m-%d 2>/dev/null)
if [ "$version" != "$3" ] || [ "$day" != "$4" ]; then
	fail "the newest entry of $2 is of \"$version\" on \"$date\", not of $3 on $4"
fi
[ "$failed" -eq 0 ] && echo "NEWS and $2: $3 of $4"
exit $failed
