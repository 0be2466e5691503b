#!/bin/sh
# SPDX-License-Identifier: MIT
#
# Builds the release package with CPack, unpacks it as a user would and
# runs the program inside it; checks the build record beside it; then
# packages again under each of a table of inputs, good and bad.
#
# usage: check-package.sh CMAKE CPACK BUILD_DIR CONFIG EXPECTED FILES [COMMAND...]
#
# FILES is the space-separated list of every file that the package must
# hold, and nothing else, under one folder named as the package; the first
# is the program. COMMAND, if given, runs it (an emulator, say).

set -u
if [ $# -lt 6 ]; then
	echo "usage: check-package.sh CMAKE CPACK BUILD_DIR CONFIG EXPECTED FILES [COMMAND...]" >&2
	exit 2
fi
cmake=$1 cpack=$2 build=$3 config=$4 expected=$5 files=$6
shift 6
here=$(cd "$(dirname "$0")" && pwd)

tmp=$(mktemp -d) || exit 2
trap 'rm -rf "$tmp"' EXIT

failed=0
fail() {
	echo "FAIL: $*"
	failed=1
}

# package OUT [CPACK_ARG...]: runs CPack into the folder OUT, in the
# environment of the caller, logging to OUT.log.
package() {
	out=$1
	shift
	"$cpack" --config "$build/CPackConfig.cmake" -C "$config" -B "$out" "$@" >"$out.log" 2>&1
}

# unpack PACKAGE DIR: as a user would; a ZIP's times name no time zone, and
# the package's are UTC.
unpack() {
	rm -rf "$2" && mkdir "$2" && (cd "$2" && TZ=UTC0 "$cmake" -E tar xf "$1")
}

# undated DIR EPOCH: the files in DIR not dated as a package made with
# SOURCE_DATE_EPOCH=EPOCH dates them: EPOCH itself, or in a ZIP, whose
# times have a two-second grain, the even second at or just before it.
undated() {
	want=$2
	case $package in *.zip) want=$(($2 - $2 % 2)) ;; esac
	(cd "$1" && find . -type f \( ! -newermt "@$((want - 1))" -o -newermt "@$want" \))
}

# The release package, and what a user finds in it.
epoch=1700000000 # 2023-11-14 22:13:20 UTC
SOURCE_DATE_EPOCH=$epoch package "$tmp/out" || {
	cat "$tmp/out.log"
	echo "FAIL: cpack failed"
	exit 1
}
package=$(cd "$tmp/out" && ls -- *.zip *.tar.gz 2>/dev/null)
if [ -z "$package" ] || [ "$(printf '%s\n' "$package" | wc -l)" -ne 1 ]; then
	echo "FAIL: expected one package, found: $package"
	exit 1
fi
echo "package: $package"
top=${package%.zip}
top=${top%.tar.gz}
record=$top.buildinfo

unpack "$tmp/out/$package" "$tmp/unpacked" || exit 1
actual=$(cd "$tmp/unpacked" && find . -type f | sed 's|^\./||' | sort)
# shellcheck disable=SC2086 # FILES is a list of words
wanted=$(printf "$top/%s\n" $files | sort)
if [ "$actual" != "$wanted" ]; then
	echo "FAIL: the package holds:"
	printf '%s\n' "$actual" | sed 's/^/  /'
	echo "expected exactly:"
	printf '%s\n' "$wanted" | sed 's/^/  /'
	exit 1
fi
wrong=$(undated "$tmp/unpacked" $epoch)
[ -z "$wrong" ] || fail "not dated SOURCE_DATE_EPOCH (@$epoch): $wrong"

program=$top/${files%% *}
sh "$here/check-report.sh" no-args "$expected" "$@" "$tmp/unpacked/$program" || failed=1

# The build record: its fields, the true version of every package it
# names, and the checksums of the package and of the program in it.
if [ ! -f "$tmp/out/$record" ]; then
	fail "no build record $record beside the package"
else
	r=$tmp/out/$record
	field() {
		sed -n "s/^$1: //p" "$r"
	}
	[ "$(field Format)" = "1.0" ] || fail "$record: Format is not 1.0"
	[ "$(field Source)" = "fib-report" ] || fail "$record: Source is not fib-report"
	version=${top#fib-report-}
	version=${version%-*}
	[ "$(field Version)" = "$version" ] || fail "$record: Version is not $version"
	release=$(sed -n 's/^PRETTY_NAME="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' /etc/os-release)
	[ "$(field Build-Release)" = "$release" ] || fail "$record: Build-Release is not $release"
	grep -qx " SOURCE_DATE_EPOCH=\"$epoch\"" "$r" || fail "$record: no SOURCE_DATE_EPOCH=\"$epoch\""
	for sum in "$tmp/out/$package $package" "$tmp/unpacked/$program $program"; do
		file=${sum%% *} name=${sum#* }
		line=" $(sha256sum <"$file" | cut -d ' ' -f 1) $(wc -c <"$file" | tr -d ' ') $name"
		sed -n '/^Checksums-Sha256:$/,/^[^ ]/p' "$r" | grep -qxF -- "$line" ||
			fail "$record: no Checksums-Sha256 line \"$line\""
	done
	depends=$(sed -n '/^Installed-Build-Depends:$/,/^[^ ]/s/^ \([^ ]*\) (= \([^)]*\)),\{0,1\}$/\1 \2/p' "$r")
	[ -n "$depends" ] || fail "$record: no Installed-Build-Depends"
	printf '%s\n' "$depends" | while read -r name version; do
		installed=$(dpkg-query --show --showformat='${Version}' "$name" 2>/dev/null)
		[ "$installed" = "$version" ] || {
			echo "FAIL: $record: $name (= $version), but ${installed:-no version} is installed"
			exit 1
		}
	done || failed=1
	if grep -n -e "$build" -e "$(uname -n)" -e "$(id -un)" "$r"; then
		fail "$record names this build's path, host or user"
	fi
fi

# The inputs of packaging, one row each. A refused input leaves no package
# and no record under the release's name, not even those of an earlier run
# into the same folder; an accepted one gives the dates it names.
case $package in
*.zip) earliest=315532800 latest=4354819199 ;; # 1980-01-01 to 2107-12-31 UTC
*)     earliest=0 latest=8589934591 ;;         # 1970-01-01 to 2242-03-16 UTC
esac
mkdir "$tmp/no-git" "$tmp/unreadable-git" || exit 2
echo "gitdir: $tmp/nowhere" >"$tmp/unreadable-git/.git"
release_date=$(sed -n 's/^set(CPACK_FIB_REPORT_RELEASE_DATE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
release_epoch=$(date -u -d "$release_date" +%s) || exit 2
n=0
while IFS='|' read -r row epoch_set want cpack_args; do
	n=$((n + 1))
	out=$tmp/row$n
	cp -R "$tmp/out" "$out" # an earlier run's package and record
	if [ "$epoch_set" = unset ]; then
		# shellcheck disable=SC2086 # the row's arguments are words
		(unset SOURCE_DATE_EPOCH; package "$out" $cpack_args)
	else
		# shellcheck disable=SC2086
		SOURCE_DATE_EPOCH=$epoch_set package "$out" $cpack_args
	fi
	status=$?
	left=$(cd "$out" && ls -d -- "$package" "$record" 2>/dev/null)
	# CMake wraps its messages: read the log as one line.
	log=$(tr -s ' \n' '  ' <"$out.log")
	case $want in
	refused:*)
		message=${want#refused:}
		[ "$status" -ne 0 ] || fail "$row: cpack exited 0"
		[ -z "$left" ] || fail "$row: left $left"
		case $log in
		*"$message"*) ;;
		*) fail "$row: no message with \"$message\": $log" ;;
		esac
		;;
	*)
		if [ "$status" -ne 0 ] || ! grep -qx " SOURCE_DATE_EPOCH=\"$want\"" "$out/$record"; then
			fail "$row: cpack exited $status, and left no record of @$want: $log"
		elif ! unpack "$out/$package" "$tmp/row-unpacked"; then
			fail "$row: cannot unpack $package"
		else
			wrong=$(undated "$tmp/row-unpacked" "$want")
			[ -z "$wrong" ] || fail "$row: not dated @$want: $wrong"
		fi
		;;
	esac
done <<ROWS
empty SOURCE_DATE_EPOCH||refused:from $earliest
not a number|abc|refused:from $earliest
negative|-1|refused:from $earliest
leading zero|0$epoch|refused:from $earliest
exponent|17e8|refused:from $earliest
before the format|$((earliest - 1))|refused:to $latest
after the format|$((latest + 1))|refused:to $latest
far too large|99999999999999999999|refused:to $latest
earliest the format holds|$earliest|$earliest
latest the format holds|$latest|$latest
odd second|$((epoch + 1))|$((epoch + 1))
no .git, no SOURCE_DATE_EPOCH|unset|$release_epoch|-D CPACK_FIB_REPORT_SOURCE_DIR=$tmp/no-git
.git that git cannot read|unset|refused:set SOURCE_DATE_EPOCH|-D CPACK_FIB_REPORT_SOURCE_DIR=$tmp/unreadable-git
.git with no git program|unset|refused:git is not installed|-D CPACK_FIB_REPORT_SOURCE_DIR=$tmp/unreadable-git -D CPACK_FIB_REPORT_GIT=$tmp/no-git/git
unreadable .git and SOURCE_DATE_EPOCH|$epoch|$epoch|-D CPACK_FIB_REPORT_SOURCE_DIR=$tmp/unreadable-git
ROWS

# The archivers' own settings in the environment change nothing.
(
	export ZIPOPT=-9 ZIP=-9 GZIP=-1 TAR_OPTIONS=--format=posix TAPE="$tmp/tape"
	SOURCE_DATE_EPOCH=$epoch package "$tmp/hostile"
) || fail "cpack failed under the archivers' settings"
cmp -s "$tmp/out/$package" "$tmp/hostile/$package" ||
	fail "the archivers' settings in the environment change $package"

[ "$failed" -eq 0 ] && echo "package, record and $n input rows as expected"
exit $failed
