#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Ends the tests' wine server, which make-wine-prefix.sh started, and its
# session, and shows what they wrote to PREFIX.log. Then removes what
# Debian's wine leaves of the server in /tmp: a folder
# wine-XXXXXX/server-DEVICE-INODE, named for the prefix. The tests leave
# nothing outside the build tree.
#
# WINESERVER runs wineserver with the tests' settings.

usage="PREFIX WINESERVER..."
. "$(dirname "$0")/lib.sh"
[ $# -ge 2 ] || usage
prefix=$1
shift
"$@" --kill || fail "no wine server of $prefix was running"
"$@" --wait || { fail "the wine server of $prefix did not end"; exit 1; }
if [ -s "$prefix.log" ]; then
	echo "the wine session wrote:"
	cat "$prefix.log"
fi
server=$(stat -c '%d %i' "$prefix" | awk '{ printf "server-%x-%x", $1, $2 }') || exit 2
for folder in /tmp/wine-*/"$server"; do
	if [ -d "$folder" ] && [ -O "$folder" ]; then
		rm -rf "$folder" && rmdir "${folder%/*}"
	fi
done
left=$(ls -d /tmp/wine-*/"$server" 2>/dev/null)
[ -z "$left" ] || fail "the wine server left $left"
exit $failed
