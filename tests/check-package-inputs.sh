#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Packages the build again under each of a table of inputs, good and bad,
# each time into a folder that holds the package and software bill of an
# earlier run (package.make's, dated EPOCH). A refused input, or a failure
# at any stage of packaging, leaves nothing under the release's names, and
# says why, quoting what it refuses as it was given; an accepted one gives
# the dates it names, in the package and the bill: SOURCE_DATE_EPOCH where
# it is set, else the changelog's date, as dpkg-parsechangelog reads it.
#
# SETTINGS are the build's settings of its bill, from which the rows of a
# compiler and a CMake that no package owns make their own.

usage="CMAKE SETTINGS PACKAGE_DIR EPOCH EARLIEST LATEST CPACK..."
. "$(dirname "$0")/lib.sh"
[ $# -ge 7 ] || usage
cmake=$1 settings=$2 earlier=$3 epoch=$4 earliest=$5 latest=$6
shift 6
need dpkg-parsechangelog dpkg-dev

package=$(packaged "$earlier") || exit 1
bom=${package%.zip}.cdx.json

# timestamp DATE: the SOURCE_DATE_EPOCH that dpkg-buildpackage exports for
# a changelog whose newest entry is dated DATE.
timestamp() {
	printf 'fib-report (1.0.0) unstable; urgency=medium\n\n  * A row.\n\n -- A <a@a.invalid>  %s\n' "$1" \
		>"$tmp/changelog" && dpkg-parsechangelog -l "$tmp/changelog" -STimestamp
}

# package OUT ENV... -- COMMAND...: runs COMMAND, which packages, into the
# folder OUT, without SOURCE_DATE_EPOCH but with the environment changed by
# ENV: NAME=VALUE, the VALUE read as printf's %b reads it, or -NAME to
# unset NAME. Logs to OUT.log.
package() {
	out=$1
	shift
	(
		unset SOURCE_DATE_EPOCH
		while [ "$1" != -- ]; do
			case $1 in
			-*) unset "${1#-}" ;;
			*) export "${1%%=*}=$(printf '%b' "${1#*=}")" ;;
			esac
			shift
		done
		shift
		exec "$@" -B "$out"
	) >"$out.log" 2>&1
}

printf '#!/bin/sh\nexit 1\n' >"$tmp/false" && chmod +x "$tmp/false" || exit 2
# A compiler (one that runs the build's) and a CMake that no package owns,
# in the settings of the build.
compiler=$(sed -n 's/^set(COMPILER \[==\[\(.*\)\]==\])$/\1/p' "$settings")
printf '#!/bin/sh\nexec "%s" "$@"\n' "$compiler" >"$tmp/compiler-copy" && chmod +x "$tmp/compiler-copy" &&
	cp "$(readlink -f "$cmake")" "$tmp/cmake-copy" &&
	sed "s|^set(COMPILER .*|set(COMPILER [==[$tmp/compiler-copy]==])|" "$settings" >"$tmp/compiler.cmake" &&
	sed "s|^set(TOOLS \[==\[[^;]*|set(TOOLS [==[$tmp/cmake-copy|" "$settings" >"$tmp/cmake.cmake" || exit 2
if cmp -s "$settings" "$tmp/compiler.cmake" || cmp -s "$settings" "$tmp/cmake.cmake"; then
	fail "$settings names no compiler or no CMake to replace"
	exit 1
fi
mkdir "$tmp/read-only" && chmod 555 "$tmp/read-only" || exit 2
# root writes anywhere: it gives that right up for the read-only row.
as_user=
[ "$(id -u)" -eq 0 ] && as_user="setpriv --bounding-set=-dac_override,-dac_read_search"

n=0
while IFS='|' read -r row environment time cpack_args want; do
	n=$((n + 1))
	out=$tmp/row$n
	wrapper=
	case $row in
	*read-only*) mkdir "$out" && wrapper=$as_user ;;
	*) cp -R "$earlier" "$out" ;;
	esac || exit 2
	# shellcheck disable=SC2086 # the row's environment and arguments are words
	package "$out" $environment -- $wrapper "$@" ${time:+-D "CPACK_FIB_REPORT_RELEASE_TIME=$time"} $cpack_args
	status=$?
	left=$(cd "$out" && ls -d -- "$package" "$bom" 2>/dev/null)
	# CMake wraps its messages: read the log as one line.
	log=$(tr -s ' \n' '  ' <"$out.log")
	case $want in
	refused:*)
		message=${want#refused:}
		[ "$status" -ne 0 ] || fail "$row: cpack exited 0"
		[ -z "$left" ] || fail "$row: left $left"
		case $log in
		*"$message"*) ;;
		*) fail "$row: no message with '$message': $log" ;;
		esac
		;;
	dated:*)
		date=${want#dated:}
		if [ "$status" -ne 0 ]; then
			fail "$row: cpack exited $status: $log"
		elif ! grep -qF "\"timestamp\": \"$(date -u -d "@$date" +%Y-%m-%dT%H:%M:%SZ)\"" "$out/$bom"; then
			fail "$row: the software bill is not dated @$date"
		elif ! unpack "$out/$package" "$tmp/row-unpacked"; then
			fail "$row: cannot unpack $package"
		else
			wrong=$(undated "$tmp/row-unpacked" "$date")
			[ -z "$wrong" ] || fail "$row: not dated @$date: $wrong"
		fi
		;;
	*) fail "$row: no such expectation as '$want': a row expects refused:MESSAGE or dated:EPOCH" ;;
	esac
done <<ROWS
the changelog's date||||dated:$epoch
SOURCE_DATE_EPOCH, as dpkg-buildpackage sets it|SOURCE_DATE_EPOCH=$epoch|||dated:$epoch
SOURCE_DATE_EPOCH, another date|SOURCE_DATE_EPOCH=1700000000|||dated:1700000000
SOURCE_DATE_EPOCH wins over the changelog|SOURCE_DATE_EPOCH=1700000000|Sat, 15 Nov 2025 00:30:00 +0130||dated:1700000000
an odd second|SOURCE_DATE_EPOCH=1700000001|||dated:1700000001
a leading zero|SOURCE_DATE_EPOCH=01700000000|||dated:1700000000
empty SOURCE_DATE_EPOCH|SOURCE_DATE_EPOCH=|||refused:SOURCE_DATE_EPOCH is "": not a count of seconds
not a number|SOURCE_DATE_EPOCH=abc|||refused:SOURCE_DATE_EPOCH is "abc": not a count of seconds
negative|SOURCE_DATE_EPOCH=-1|||refused:SOURCE_DATE_EPOCH is "-1": not a count of seconds
exponent|SOURCE_DATE_EPOCH=17e8|||refused:SOURCE_DATE_EPOCH is "17e8": not a count of seconds
a fraction|SOURCE_DATE_EPOCH=1700000000.5|||refused:SOURCE_DATE_EPOCH is "1700000000.5": not a count of seconds
far too large|SOURCE_DATE_EPOCH=99999999999999999999|||refused:SOURCE_DATE_EPOCH is @99999999999999999999: a ZIP package holds the dates from @$earliest to @$latest
after the format|SOURCE_DATE_EPOCH=$((latest + 1))|||refused:SOURCE_DATE_EPOCH is @$((latest + 1)): a ZIP package holds the dates from @$earliest to @$latest
before the format|SOURCE_DATE_EPOCH=$((earliest - 1))|||refused:SOURCE_DATE_EPOCH is @$((earliest - 1)): a ZIP package holds
a list separator|SOURCE_DATE_EPOCH=$epoch;1|||refused:SOURCE_DATE_EPOCH is "$epoch;1": not a count of seconds
a backslash and a dollar|SOURCE_DATE_EPOCH=1\\\\2\$HOME|||refused:SOURCE_DATE_EPOCH is "1\\\\2\$HOME": not a count of seconds
a newline and a quote|SOURCE_DATE_EPOCH=1\\n2"|||refused:SOURCE_DATE_EPOCH is "1\\u000a2\\"": not a count of seconds
earliest the format holds||Tue, 01 Jan 1980 12:01:00 +0000||dated:$earliest
latest the format holds||Sun, 07 Feb 2106 06:28:15 +0000||dated:$latest
before the format||Tue, 01 Jan 1980 12:00:59 +0000||refused:holds the dates from @$earliest to @$latest
before the format, in its zone||Tue, 01 Jan 1980 13:00:59 +0100||refused:holds the dates from @$earliest to @$latest
after the format||Sun, 07 Feb 2106 06:28:16 +0000||refused:holds the dates from @$earliest to @$latest
odd second||Fri, 14 Nov 2025 22:13:21 +0000||dated:$(timestamp "Fri, 14 Nov 2025 22:13:21 +0000")
a zone ahead, the day before in UTC||Sat, 15 Nov 2025 00:30:00 +0130||dated:$(timestamp "Sat, 15 Nov 2025 00:30:00 +0130")
a zone behind, the day after in UTC||Fri, 14 Nov 2025 23:30:01 -0800||dated:$(timestamp "Fri, 14 Nov 2025 23:30:01 -0800")
a day that no month has||Sat, 31 Feb 2026 00:00:00 +0000||refused:debian/changelog's date "Sat, 31 Feb 2026 00:00:00 +0000" is not a date
a compiler that no package owns|||-D CPACK_FIB_REPORT_SETTINGS=$tmp/compiler.cmake|refused:No Debian package owns $tmp/compiler-copy
a CMake that no package owns|||-D CPACK_FIB_REPORT_SETTINGS=$tmp/cmake.cmake|refused:No Debian package owns $tmp/cmake-copy
no settings of the build|||-D CPACK_FIB_REPORT_SETTINGS=$tmp/none.cmake|refused:No $tmp/none.cmake: the software bill names what built the package from it
a missing normaliser|||-D CPACK_FIB_REPORT_strip-nondeterminism=$tmp/none|refused:not found: packaging runs it (apt-get install
a normaliser that fails|||-D CPACK_FIB_REPORT_strip-nondeterminism=$tmp/false|refused:strip-nondeterminism failed (
an objdump that fails|||-D CPACK_FIB_REPORT_OBJDUMP=$(command -v false)|refused:The software bill needs the imports of
a read-only output folder|||-D CPACK_OUTPUT_FILE_PREFIX=$tmp/read-only|refused:Cannot change the package in the output folder $tmp/read-only
ROWS
[ -z "$(ls -A "$tmp/read-only")" ] || fail "a read-only output folder: it holds $(ls -A "$tmp/read-only")"

[ "$failed" -eq 0 ] && echo "$n packaging runs as expected"
exit $failed
