#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Packages the build again under each of a table of inputs, good and bad,
# each time into a folder that holds the package and software bill of an
# earlier run (package.make's, dated EPOCH). A refused input, or a failure
# at any stage of packaging, leaves nothing under the release's names, and
# says why, quoting what it refuses as it was given; an accepted one gives
# the dates it names, in the package and the bill, and says what it must.
# Then the archivers' own settings in the environment: each would change
# the package if the archivers saw it, and none reaches them.
#
# usage: check-package-inputs.sh CMAKE COMPILER SETTINGS PACKAGE_DIR EPOCH EARLIEST LATEST RELEASE_DATE CPACK...
#
# SETTINGS are the build's settings of its provenance step, which the rows
# of a compiler and a CMake that no package owns run again with a copy.
# EARLIEST and LATEST are the dates the package's format can hold, in
# seconds since 1970; CPACK runs CPack on the build's configuration, and
# packages a tree with changes since the commit unless a row says not to.

usage="CMAKE COMPILER SETTINGS PACKAGE_DIR EPOCH EARLIEST LATEST RELEASE_DATE CPACK..."
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
[ $# -ge 9 ] || usage
cmake=$1 compiler=$2 settings=$3 earlier=$4 epoch=$5 earliest=$6 latest=$7 release_date=$8
shift 8

package=$(packaged "$earlier") || exit 1
bom=${package%.zip}.cdx.json
release_epoch=$(date -u -d "$release_date" +%s) || exit 2

# package OUT ENV... -- COMMAND...: runs COMMAND, which packages, into the
# folder OUT, with the environment changed by ENV: NAME=VALUE, the VALUE
# read as printf's %b reads it, or -NAME to unset NAME. Logs to OUT.log.
package() {
	out=$1
	shift
	(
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

# Trees to package: none with no .git, one that git cannot read, and a
# commit with a file changed since.
mkdir "$tmp/no-git" "$tmp/unreadable-git" "$tmp/modified" || exit 2
echo "gitdir: $tmp/nowhere" >"$tmp/unreadable-git/.git"
(
	cd "$tmp/modified" && git init -q && echo one >file && git add file &&
		GIT_COMMITTER_DATE=@1600000000 git -c user.name=t -c user.email=t@t commit -q -m one &&
		echo two >file
) || exit 2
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
while IFS='|' read -r row environment cpack_args want; do
	n=$((n + 1))
	out=$tmp/row$n
	wrapper=
	case $row in
	*read-only*) mkdir "$out" && wrapper=$as_user ;;
	*) cp -R "$earlier" "$out" ;;
	esac || exit 2
	# shellcheck disable=SC2086 # the row's environment and arguments are words
	package "$out" $environment -- $wrapper "$@" $cpack_args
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
		message=
		case $date in *+*) message=${date#*+} date=${date%%+*} ;; esac
		if [ "$status" -ne 0 ]; then
			fail "$row: cpack exited $status: $log"
		elif [ -n "$message" ] && case $log in *"$message"*) false ;; esac then
			fail "$row: no message with '$message': $log"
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
empty SOURCE_DATE_EPOCH|SOURCE_DATE_EPOCH=||refused:gives the date "": a
not a number|SOURCE_DATE_EPOCH=abc||refused:gives the date "abc": a
negative|SOURCE_DATE_EPOCH=-1||refused:gives the date "-1": a
leading zero|SOURCE_DATE_EPOCH=0$epoch||refused:gives the date "0$epoch": a
exponent|SOURCE_DATE_EPOCH=17e8||refused:from $earliest
before the format|SOURCE_DATE_EPOCH=$((earliest - 1))||refused:from $earliest
after the format|SOURCE_DATE_EPOCH=$((latest + 1))||refused:to $latest
far too large|SOURCE_DATE_EPOCH=99999999999999999999||refused:to $latest
a list separator|SOURCE_DATE_EPOCH=$epoch;1||refused:gives the date "$epoch;1": a
a backslash and a dollar|SOURCE_DATE_EPOCH=1\\\\2\$HOME||refused:gives the date "1\\\\2\$HOME": a
a newline and a quote|SOURCE_DATE_EPOCH=1\\n2"||refused:gives the date "1\\n2\\"": a
earliest the format holds|SOURCE_DATE_EPOCH=$earliest||dated:$earliest
latest the format holds|SOURCE_DATE_EPOCH=$latest||dated:$latest
odd second|SOURCE_DATE_EPOCH=$((epoch + 1))||dated:$((epoch + 1))
no .git, no SOURCE_DATE_EPOCH|-SOURCE_DATE_EPOCH|-D CPACK_FIB_REPORT_SOURCE_DIR=$tmp/no-git|dated:$release_epoch
.git that git cannot read|-SOURCE_DATE_EPOCH|-D CPACK_FIB_REPORT_SOURCE_DIR=$tmp/unreadable-git|refused:Make the repository readable to git, or set SOURCE_DATE_EPOCH
.git of another user|-SOURCE_DATE_EPOCH GIT_TEST_ASSUME_DIFFERENT_OWNER=1|-D CPACK_FIB_REPORT_SOURCE_DIR=$tmp/modified|refused:git config --global --add safe.directory
.git with no git program|-SOURCE_DATE_EPOCH|-D CPACK_FIB_REPORT_SOURCE_DIR=$tmp/unreadable-git -D CPACK_FIB_REPORT_GIT=$tmp/no-git/git|refused:git is not installed (apt-get install git)
unreadable .git and SOURCE_DATE_EPOCH|SOURCE_DATE_EPOCH=$epoch|-D CPACK_FIB_REPORT_SOURCE_DIR=$tmp/unreadable-git|dated:$epoch
changed since the commit|-SOURCE_DATE_EPOCH|-D CPACK_FIB_REPORT_SOURCE_DIR=$tmp/modified -D CPACK_FIB_REPORT_ALLOW_MODIFIED=OFF|refused:The tracked files differ from the commit
changed, and packaged anyway|-SOURCE_DATE_EPOCH|-D CPACK_FIB_REPORT_SOURCE_DIR=$tmp/modified|dated:1600000000+this package is no release
a compiler that no package owns|SOURCE_DATE_EPOCH=$epoch|-D CPACK_FIB_REPORT_PROVENANCE=$tmp/compiler-copy.provenance|refused:No Debian package owns $tmp/compiler-copy
a CMake that no package owns|SOURCE_DATE_EPOCH=$epoch|-D CPACK_FIB_REPORT_PROVENANCE=$tmp/cmake-copy.provenance|refused:No Debian package owns $tmp/cmake-copy
a missing archiver|SOURCE_DATE_EPOCH=$epoch|-D CPACK_FIB_REPORT_zip=$tmp/none|refused:not found: packaging runs it (apt-get install
an archiver that fails|SOURCE_DATE_EPOCH=$epoch|-D CPACK_FIB_REPORT_zip=$tmp/false|refused:failed (
an objdump that fails|SOURCE_DATE_EPOCH=$epoch|-D CPACK_FIB_REPORT_OBJDUMP=$(command -v false)|refused:The software bill needs the imports of
a read-only output folder|SOURCE_DATE_EPOCH=$epoch|-D CPACK_OUTPUT_FILE_PREFIX=$tmp/read-only|refused:Cannot write into the output folder $tmp/read-only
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
	package "$tmp/row$n" "SOURCE_DATE_EPOCH=$epoch" "$setting" -- "$@" ||
		fail "$setting: cpack failed: $(cat "$tmp/row$n.log")"
	cmp -s "$earlier/$package" "$tmp/row$n/$package" || fail "$setting changes $package"
	n=$((n + 1))
	package "$tmp/row$n" "SOURCE_DATE_EPOCH=$epoch" "$setting" -- "$@" -D CPACK_FIB_REPORT_env="$tmp/env-passing" ||
		fail "$setting, passed on: cpack failed: $(cat "$tmp/row$n.log")"
	! cmp -s "$earlier/$package" "$tmp/row$n/$package" ||
		fail "$setting would not change $package even if the archivers saw it: the row cannot fail"
done

[ "$failed" -eq 0 ] && echo "$n packaging runs as expected"
exit $failed
