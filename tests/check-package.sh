#!/bin/sh
# SPDX-License-Identifier: MIT
#
# Builds the release package with CPack, unpacks it as a user would and
# runs the program inside it. The package is made with SOURCE_DATE_EPOCH
# set, and every file in it must bear that date.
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
here=$(dirname "$0")

tmp=$(mktemp -d) || exit 2
trap 'rm -rf "$tmp"' EXIT

epoch=1700000000 # 2023-11-14 22:13:20 UTC
SOURCE_DATE_EPOCH=$epoch "$cpack" --config "$build/CPackConfig.cmake" -C "$config" -B "$tmp/out" >"$tmp/log" 2>&1 || {
	cat "$tmp/log"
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

# A ZIP's times name no time zone; the package's are UTC.
mkdir "$tmp/unpacked" && (cd "$tmp/unpacked" && TZ=UTC0 "$cmake" -E tar xf "$tmp/out/$package") || exit 1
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

undated=$(cd "$tmp/unpacked" &&
	find . -type f \( ! -newermt "@$((epoch - 1))" -o -newermt "@$epoch" \))
if [ -n "$undated" ]; then
	echo "FAIL: not dated SOURCE_DATE_EPOCH (@$epoch):"
	printf '%s\n' "$undated" | sed 's/^/  /'
	exit 1
fi

program=$top/${files%% *}
sh "$here/check-report.sh" no-args "$expected" "$@" "$tmp/unpacked/$program"
