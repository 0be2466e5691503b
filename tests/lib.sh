# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
# shellcheck shell=sh
#
# Sourced by the test scripts, after they set "usage": what every one of
# them needs. A script calls "usage" when its arguments are wrong (status
# 2), "skip" when a tool or device that it needs is missing (status 77,
# which CTest shows as skipped, never as passed), and "fail" for each thing
# that is wrong; it ends with "exit $failed". $tmp is a folder of its own,
# removed at exit or interruption, and $here the folder of the tests.

# shellcheck disable=SC2034,SC2154 # the scripts set usage, cmake and package, and use failed and here
set -u
# The scripts read what tools print in the C locale, whatever the caller's:
# in Turkish, [A-Z] has no I, and tr leaves "i" lower-case. caller_locale
# gives the shell back the caller's LC_ALL (an empty one is none), for the
# program under test, which must work in any locale.
caller_lc_all=${LC_ALL-}
export LC_ALL=C
caller_locale() {
	if [ -n "$caller_lc_all" ]; then
		LC_ALL=$caller_lc_all
	else
		unset LC_ALL
	fi
}
usage() {
	echo "usage: ${0##*/} $usage" >&2
	exit 2
}
skip() {
	echo "skipped: $*"
	exit 77
}
# need TOOL [PACKAGE]: skips unless TOOL is on the PATH.
need() {
	command -v "$1" >/dev/null 2>&1 || skip "$1 not found (apt-get install ${2:-$1})"
}
failed=0
fail() {
	echo "FAIL: $*"
	failed=1
}
here=$(cd "$(dirname "$0")" && pwd)
# $tmp goes at exit, and when INT, TERM or HUP interrupts the script, which
# then ends by that signal, as its caller expects of an interrupted program;
# and on PIPE, which ends it when what reads its output has gone: an
# interrupted CTest, before the script has seen its own signal.
tmp=
remove_tmp() {
	[ -z "$tmp" ] || rm -rf "$tmp"
}
trap remove_tmp EXIT
for trapped in INT TERM HUP PIPE; do
	# shellcheck disable=SC2064 # the signal is the loop's, now
	trap "remove_tmp; trap - EXIT $trapped; kill -s $trapped \$\$" "$trapped"
done
tmp=$(mktemp -d) || exit 2

# packaged DIR: prints the name of the one package in DIR; none, or
# several, is a failure (said on standard error: it is read as a name).
packaged() {
	found=$(cd "$1" && ls -d -- *.zip 2>/dev/null)
	if [ -z "$found" ] || [ "$(printf '%s\n' "$found" | wc -l)" -ne 1 ]; then
		echo "FAIL: expected one package in $1, found: ${found:-none}" >&2
		return 1
	fi
	printf '%s\n' "$found"
}
# unpack PACKAGE DIR: unpacks PACKAGE into the new folder DIR as a user
# would, with $cmake; a ZIP's times name no time zone, and the package's
# are UTC. In the C locale, libarchive unpacks nothing from a path outside
# ASCII, with status 0: it runs in a UTF-8 one, and an empty DIR is a
# failure.
unpack() {
	rm -rf "$2" && mkdir "$2" && (cd "$2" && LC_ALL=C.UTF-8 TZ=UTC0 "$cmake" -E tar xf "$1") || return 1
	[ -n "$(ls -A "$2")" ] || {
		fail "unpacking $1 yields nothing"
		return 1
	}
}
# undated DIR EPOCH: the files in DIR that a package made with
# SOURCE_DATE_EPOCH=EPOCH does not date so: EPOCH itself or, in a ZIP
# ($package ends in .zip), whose DOS times have a two-second grain beside
# their exact UTC one, the even second at or just before it.
undated() {
	from=$2
	case $package in *.zip) from=$(($2 - $2 % 2)) ;; esac
	(cd "$1" && find . -type f \( ! -newermt "@$((from - 1))" -o -newermt "@$2" \))
}
# owners FILE: the Debian packages that own FILE, as dpkg has them: it is
# asked for every file of that name, and the one that is not a link itself
# and is FILE, whatever folders lead to it, is the one. Those of the
# system's own architecture are named without it.
owners() {
	real=$(readlink -f -- "$1") || return 1
	LC_ALL=C dpkg-query --search "*/${real##*/}" 2>/dev/null | grep -v '^diversion by ' |
		while IFS= read -r found; do
			path=${found#*: }
			[ ! -L "$path" ] && [ "$(readlink -f -- "$path")" = "$real" ] && echo "${found%%: /*}"
		done | sed 's/, /\n/g' | sed "s/:$(dpkg --print-architecture)\$//" | sort -u
}
# installed PACKAGE FIELD: a field of the installed PACKAGE, as dpkg-query
# names it (Version, Architecture); of the system's own architecture, where
# several are installed. version PACKAGE: its version.
installed() {
	dpkg-query --show --showformat="\${binary:Package} \${$2}\n" "$1" 2>/dev/null |
		awk -v name="$1" -v full="$1:$(dpkg --print-architecture)" '$1 == name || $1 == full { print $2 }'
}
version() {
	installed "$1" Version
}
# The readers below say a failure on standard error, as their output is
# read. linked MAP: what GNU ld's link map MAP says that it put into the
# program, a line each, by its real path: each object, and each archive
# member as "ARCHIVE(MEMBER)", that the map names by an absolute path (the
# build tree's own are relative).
linked() {
	[ -f "$1" ] || { fail "no link map $1" >&2; return 1; }
	grep -o '\(^\|[ 	(]\)/[^ 	()]*\(([^()]*)\)\{0,1\}' "$1" | sed 's/^[ 	(]//' | grep -e '\.o$' -e '\.obj$' -e ')$' | sort -u |
		while IFS= read -r found; do
			member=
			case $found in *')') member="(${found##*(}" found=${found%(*} ;; esac
			echo "$(readlink -f -- "$found")$member"
		done | sort -u
}
# licences TABLE: the rows of the licence table,
# cmake/third-party-licences.txt, as "PACKAGE VERDICT LICENCE", PACKAGE a
# family's name where "*" stands for a version. A row of another form
# fails. licence_of TABLE NAME: the row, so, that judges the package NAME:
# the first whose name, or family, is NAME's.
licences() {
	while IFS= read -r row; do
		case $row in '' | '#'*) continue ;; esac
		name=${row%% *} rest=${row#* } verdict=${rest%% *} rest=${rest#* }
		case $name in '' | *[!a-z0-9+.*-]*) verdict= ;; esac
		case $rest in [!\ :]*': '?*) ;; *) verdict= ;; esac
		case $verdict in
		notice | none) echo "$name $verdict ${rest%%: *}" ;;
		*)
			fail "$1: not \"package notice|none licence: reason\": $row" >&2
			return 1
			;;
		esac
	done <"$1"
}
licence_of() {
	licences "$1" | while read -r name rest; do
		pattern=$(printf '%s\n' "$name" | sed 's/[.+]/[&]/g; s/[*]/[0-9][0-9.]*/g')
		printf '%s\n' "$2" | grep -qx -- "$pattern" || continue
		echo "$name $rest"
		break
	done
}
# imports OBJDUMP FILE: the libraries that FILE loads, one a line, as its
# ELF NEEDED entries or PE import table name them (objdump -p); in a PE
# image, each function that it imports too, as "LIBRARY FUNCTION". objdump
# starts a function's line with its address and ends it with the name; the
# columns in between differ between versions.
imports() {
	"$1" -p "$2" >"$tmp/objdump-p" || { fail "$1 -p $2 fails" >&2; return 1; }
	awk '$1 == "NEEDED" { print $2 }
		/^[[:space:]]*DLL Name:/ { dll = $3; print dll; next }
		/^[[:space:]]*$/ { dll = "" }
		dll != "" && NF >= 3 && $1 ~ /^[0-9a-fA-F]+$/ { print dll, $NF }' "$tmp/objdump-p"
}
# os_release FIELD: the field FIELD of the system's /etc/os-release,
# without its quotes.
os_release() {
	sed -n "s/^$1=\"\{0,1\}\([^\"]*\)\"\{0,1\}\$/\1/p" /etc/os-release
}
