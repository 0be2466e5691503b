#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Packages the build again under each of a table of inputs, good and bad,
# each time into a folder that holds the package and software bill of an
# earlier run (package.make's, dated EPOCH). A refused input, or a failure
# at any stage of packaging, leaves nothing under the release's names, and
# says why, quoting what it refuses as it was given; an accepted one gives
# the dates it names, in the package and the bill. A row may give the
# changelog's date in place of the source's: dpkg-parsechangelog says what
# date dpkg-buildpackage reads from it.
#
# SETTINGS are the build's settings of its provenance step, with which the
# rows of a compiler and a CMake that no package owns make their own.
# EARLIEST and LATEST are the dates the package's format can hold, in
# seconds since 1970; CPACK runs CPack on the build's configuration.

usage="CMAKE COMPILER SETTINGS PACKAGE_DIR EPOCH EARLIEST LATEST CPACK..."
. "$(dirname "$0")/lib.sh"
[ $# -ge 8 ] || usage
cmake=$1 compiler=$2 settings=$3 earlier=$4 epoch=$5 earliest=$6 latest=$7
shift 7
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
# in the provenance of the build.
printf '#!/bin/sh\nexec "%s" "$@"\n' "$compiler" >"$tmp/compiler-copy" && chmod +x "$tmp/compiler-copy" &&
	cp "$(readlink -f "$cmake")" "$tmp/cmake-copy" || exit 2
for tool in compiler cmake; do
	variable=$(echo "$tool" | tr '[:lower:]' '[:upper:]')
	"$cmake" -D SETTINGS="$settings" -D "$variable=$tmp/$tool-copy" -D OUTPUT="$tmp/$tool-copy.provenance" \
		-P "$here/../cmake/provenance.cmake" || exit 2
done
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
empty SOURCE_DATE_EPOCH|SOURCE_DATE_EPOCH=|||refused:SOURCE_DATE_EPOCH is "", not $epoch
not a number|SOURCE_DATE_EPOCH=abc|||refused:SOURCE_DATE_EPOCH is "abc", not $epoch
negative|SOURCE_DATE_EPOCH=-1|||refused:SOURCE_DATE_EPOCH is "-1", not $epoch
leading zero|SOURCE_DATE_EPOCH=0$epoch|||refused:SOURCE_DATE_EPOCH is "0$epoch", not $epoch
exponent|SOURCE_DATE_EPOCH=17e8|||refused:SOURCE_DATE_EPOCH is "17e8", not $epoch
another date|SOURCE_DATE_EPOCH=$((epoch + 2))|||refused:SOURCE_DATE_EPOCH is "$((epoch + 2))", not $epoch
far too large|SOURCE_DATE_EPOCH=99999999999999999999|||refused:SOURCE_DATE_EPOCH is "99999999999999999999", not $epoch
a list separator|SOURCE_DATE_EPOCH=$epoch;1|||refused:SOURCE_DATE_EPOCH is "$epoch;1", not $epoch
a backslash and a dollar|SOURCE_DATE_EPOCH=1\\\\2\$HOME|||refused:SOURCE_DATE_EPOCH is "1\\\\2\$HOME", not $epoch
a newline and a quote|SOURCE_DATE_EPOCH=1\\n2"|||refused:SOURCE_DATE_EPOCH is "1\\n2\\"", not $epoch
earliest the format holds||Tue, 01 Jan 1980 00:00:00 +0000||dated:$earliest
latest the format holds||Sat, 31 Dec 2107 23:59:59 +0000||dated:$latest
before the format||Mon, 31 Dec 1979 23:59:59 +0000||refused:holds the dates from @$earliest to @$latest
before the format, in its zone||Tue, 01 Jan 1980 00:59:59 +0100||refused:holds the dates from @$earliest to @$latest
after the format||Sun, 01 Jan 2108 00:00:00 +0000||refused:holds the dates from @$earliest to @$latest
odd second||Fri, 14 Nov 2025 22:13:21 +0000||dated:$(timestamp "Fri, 14 Nov 2025 22:13:21 +0000")
a zone ahead, the day before in UTC||Sat, 15 Nov 2025 00:30:00 +0130||dated:$(timestamp "Sat, 15 Nov 2025 00:30:00 +0130")
a zone behind, the day after in UTC||Fri, 14 Nov 2025 23:30:01 -0800||dated:$(timestamp "Fri, 14 Nov 2025 23:30:01 -0800")
a day that no month has||Sat, 31 Feb 2026 00:00:00 +0000||refused:debian/changelog's date "Sat, 31 Feb 2026 00:00:00 +0000" is not a date
a compiler that no package owns|||-D CPACK_FIB_REPORT_PROVENANCE=$tmp/compiler-copy.provenance|refused:No Debian package owns $tmp/compiler-copy
a CMake that no package owns|||-D CPACK_FIB_REPORT_PROVENANCE=$tmp/cmake-copy.provenance|refused:No Debian package owns $tmp/cmake-copy
a missing archiver|||-D CPACK_FIB_REPORT_zip=$tmp/none|refused:not found: packaging runs it (apt-get install
an archiver that fails|||-D CPACK_FIB_REPORT_zip=$tmp/false|refused:failed (
an objdump that fails|||-D CPACK_FIB_REPORT_OBJDUMP=$(command -v false)|refused:The software bill needs the imports of
a read-only output folder|||-D CPACK_OUTPUT_FILE_PREFIX=$tmp/read-only|refused:Cannot change the package in the output folder $tmp/read-only
ROWS
[ -z "$(ls -A "$tmp/read-only")" ] || fail "a read-only output folder: it holds $(ls -A "$tmp/read-only")"

# The archivers' own settings. Through an env that passes the environment
# on, each changes the package, so that the row can fail; through the real
# one, none does.
# shellcheck disable=SC2016 # the script's own "$1" and "$@"
printf '#!/bin/sh\n[ "$1" = -i ] && shift\nexec env "$@"\n' >"$tmp/env-passing" &&
	chmod +x "$tmp/env-passing" || exit 2
for setting in ZIPOPT=-0 ZIP=-0; do
	n=$((n + 1))
	package "$tmp/row$n" "$setting" -- "$@" ||
		fail "$setting: cpack failed: $(cat "$tmp/row$n.log")"
	cmp -s "$earlier/$package" "$tmp/row$n/$package" || fail "$setting changes $package"
	n=$((n + 1))
	package "$tmp/row$n" "$setting" -- "$@" -D CPACK_FIB_REPORT_env="$tmp/env-passing" ||
		fail "$setting, passed on: cpack failed: $(cat "$tmp/row$n.log")"
	! cmp -s "$earlier/$package" "$tmp/row$n/$package" ||
		fail "$setting would not change $package even if the archivers saw it: the row cannot fail"
done

[ "$failed" -eq 0 ] && echo "$n packaging runs as expected"
exit $failed
