#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks that a commit builds to the same bytes for someone else: builds it
# again in a fresh clone and compares every package, every .exe in them,
# every build record and every software bill with those of this checkout.
#
# usage: tests/check-reproducible.sh
#
# Run it at the top of a clean checkout, after the README's test command,
# HACKING.md's package and source package lines (into build/) and the
# windows-x86 workflow (build-windows-x86/). This checkout's side: those
# packages, and every build type of both platforms built from it into
# folders outside it (so it may be read-only). The other side: a clone in a
# path with spaces, quotes, "=", "$", backquotes, brackets and non-ASCII
# and CJK letters, with another time zone, locale and umask, Git for
# Windows' core.autocrlf, and SOURCE_DATE_EPOCH unset, that runs the same
# README and HACKING.md commands and the workflow, tests included, then
# builds every build type inside it. Needs git and unzip beside what the
# README and HACKING.md install. Takes a few minutes.

usage=""
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
[ $# -eq 0 ] || usage
top=$(cd "$here/.." && pwd)
commit=$(git -C "$top" rev-parse --verify HEAD) || exit 2
[ -z "$(git -C "$top" status --porcelain --untracked-files=no)" ] ||
	{ fail "$top differs from its commit $commit"; exit 1; }

# The commands that the documents give: the README's test line after its
# apt-get part, and HACKING.md's line that packages the README's build.
readme=$(sed -n 's/^apt-get update && apt-get install [^&]* && \(cmake -S .*ctest .*\)$/\1/p' "$top/README.md")
package=$(grep -x 'cpack --config build/CPackConfig.cmake -B build' "$top/HACKING.md")
source_package=$(grep -x 'cpack --config build/CPackSourceConfig.cmake -B build' "$top/HACKING.md")
if [ -z "$readme" ] || [ -z "$package" ] || [ -z "$source_package" ]; then
	fail "no README test line, or no HACKING.md package or source package line"
	exit 2
fi
types="Debug Release RelWithDebInfo MinSizeRel"

# builds SOURCE DIR: every build type of both platforms from SOURCE into
# DIR/<platform>-<type>, without tests, each packaged there.
builds() {
	source=$1 into=$2
	for type in $types; do
		for platform in linux windows; do
			set -- -DCMAKE_BUILD_TYPE="$type" -DBUILD_TESTING=OFF
			[ "$platform" = linux ] || set -- "$@" --toolchain "$source/cmake/mingw-w64-i686.cmake"
			cmake -S "$source" -B "$into/$platform-$type" "$@" &&
				cmake --build "$into/$platform-$type" &&
				cpack --config "$into/$platform-$type/CPackConfig.cmake" -B "$into/$platform-$type" || return 1
		done
	done
}

# collect SIDE DIR...: copies the packages, records and bills of each DIR
# into $tmp/SIDE/<DIR's name>, the ZIPs unpacked beside them.
collect() {
	side=$1
	shift
	for dir; do
		copy=$tmp/$side/${dir##*/}
		mkdir -p "$copy" || return 1
		for file in "$dir"/*.zip "$dir"/*.tar.gz "$dir"/*.buildinfo "$dir"/*.cdx.json; do
			[ -f "$file" ] || continue
			cp "$file" "$copy/" || return 1
			case $file in *.zip) (cd "$copy" && unzip -q "$file") || return 1 ;; esac
		done
	done
}

echo "this checkout: $top, $(date -u '+%H:%M:%S') UTC"
(unset SOURCE_DATE_EPOCH; builds "$top" "$tmp/builds") >"$tmp/one.log" 2>&1 ||
	{ cat "$tmp/one.log"; fail "building this checkout failed"; exit 1; }
collect one "$top/build" "$top/build-windows-x86" "$tmp/builds"/linux-* "$tmp/builds"/windows-* || exit 2

sleep 2 # past the two-second grain of ZIP times
clone="$tmp/some where/it's \$HOME \`date\` [1] =é 斐波那契/fib-report"
echo "a clone: $clone, $(date -u '+%H:%M:%S') UTC"
(
	umask 077
	unset SOURCE_DATE_EPOCH
	export TZ=CST-8 LC_ALL=C.UTF-8 LANG=C.UTF-8
	mkdir -p "$(dirname "$clone")" &&
		git clone -q -c core.autocrlf=true "$top" "$clone" && cd "$clone" &&
		git checkout -q "$commit" &&
		sh -c "$readme" && sh -c "$package" && sh -c "$source_package" &&
		cmake --workflow --preset windows-x86 &&
		builds "$clone" "$clone"
) >"$tmp/two.log" 2>&1 || { cat "$tmp/two.log"; fail "building the clone failed"; exit 1; }
collect two "$clone/build" "$clone/build-windows-x86" "$clone"/linux-* "$clone"/windows-* || exit 2

files=$(cd "$tmp/one" && find . -type f | sort)
[ "$(cd "$tmp/two" && find . -type f | sort)" = "$files" ] ||
	fail "the two sides made different sets of files"
for file in $files; do
	file=${file#./}
	if cmp -s "$tmp/one/$file" "$tmp/two/$file"; then
		echo "same: $(cd "$tmp/one" && sha256sum "$file")"
	else
		fail "$file differs between the two sides"
		case $file in
		*.buildinfo | *.cdx.json) diff -u "$tmp/one/$file" "$tmp/two/$file" ;;
		*) ! command -v diffoscope >/dev/null 2>&1 || diffoscope "$tmp/one/$file" "$tmp/two/$file" ;;
		esac
	fi
done
for kind in buildinfo:"build records" cdx.json:"software bills"; do
	count=$(printf '%s\n' "$files" | grep -c "\\.${kind%%:*}\$")
	[ "$count" -eq 10 ] || fail "$count ${kind#*:}, expected 10, one for each binary package"
done
grep -q "^Git-Commit: $commit\$" "$tmp/one/build/"*.buildinfo || fail "build/ was not packaged from $commit"
exit $failed
