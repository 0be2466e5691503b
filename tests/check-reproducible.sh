#!/bin/sh
# SPDX-License-Identifier: MIT
#
# Builds one commit twice, as two people would on their own machines, and
# checks that both get byte-identical packages and build records: the
# Windows ZIP, the .exe inside it and the Linux TGZ, of every build type.
# The two builds run one after the other, from clones in different
# directories (the second with spaces, quotes, "=", "$", backquotes,
# brackets and a non-ASCII letter in its path), with different time zones,
# locales and umasks, the second with Git for Windows' core.autocrlf, and
# with SOURCE_DATE_EPOCH unset. Each runs the
# README's commands and the windows-x86 workflow, tests included, then
# packages every other build type without its tests.
#
# usage: tests/check-reproducible.sh [COMMIT]    (default: HEAD)
#
# Needs git, unzip, the native toolchain, and the mingw-w64 cross compiler,
# wine and zip that HACKING.md names. Takes a few minutes.

set -u
top=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$top" rev-parse --verify "${1:-HEAD}^{commit}") || exit 2

tmp=$(mktemp -d) || exit 2
trap 'rm -rf "$tmp"' EXIT

types="Debug Release RelWithDebInfo MinSizeRel"

# build NAME DIRECTORY TZ LOCALE UMASK AUTOCRLF
build() {
	echo "build $1: $2, TZ=$3, LC_ALL=$4, umask $5, core.autocrlf=$6, $(date -u '+%H:%M:%S') UTC"
	(
		umask "$5"
		unset SOURCE_DATE_EPOCH
		export TZ="$3" LC_ALL="$4" LANG="$4"
		mkdir -p "$(dirname "$2")" &&
			git clone -q -c core.autocrlf="$6" "$top" "$2" && cd "$2" &&
			git checkout -q "$commit" &&
			cmake -S . -B build && cmake --build build &&
			ctest --test-dir build --output-on-failure &&
			cpack --config build/CPackConfig.cmake -B build &&
			cmake --workflow --preset windows-x86 || exit 1
		for type in $types; do
			for platform in linux windows; do
				dir=build-$platform-$type
				toolchain=
				[ "$platform" = windows ] && toolchain=--toolchain=cmake/mingw-w64-i686.cmake
				# shellcheck disable=SC2086 # no toolchain is no word
				cmake -S . -B "$dir" $toolchain -DCMAKE_BUILD_TYPE="$type" -DBUILD_TESTING=OFF &&
					cmake --build "$dir" &&
					cpack --config "$dir/CPackConfig.cmake" -B "$dir" || exit 1
			done
		done
	) >"$tmp/$1.log" 2>&1 || {
		cat "$tmp/$1.log"
		echo "FAIL: build $1 failed"
		exit 1
	}
	# The packages and records of each build: the README's is Release, the
	# windows-x86 preset's MinSizeRel.
	dirs="build:readme build-windows-x86:preset"
	for type in $types; do
		dirs="$dirs build-linux-$type:linux-$type build-windows-$type:windows-$type"
	done
	for pair in $dirs; do
		dir=$2/${pair%%:*} copy=$tmp/$1/${pair#*:}
		mkdir -p "$copy" && cp "$dir"/*.buildinfo "$copy/" || exit 1
		for package in "$dir"/*.zip "$dir"/*.tar.gz; do
			[ -f "$package" ] || continue
			cp "$package" "$copy/" || exit 1
			case $package in
			*.zip) (cd "$copy" && unzip -q "$package") || exit 1 ;;
			esac
		done
	done
}

build one "$tmp/clone" UTC0 C 022 false
sleep 2 # past the two-second grain of ZIP times
build two "$tmp/some where/it's \$HOME \`date\` [1] =é/fib-report" CST-8 C.UTF-8 077 true

failed=0
files=$(cd "$tmp/one" && find . -type f | sort)
[ "$(cd "$tmp/two" && find . -type f | sort)" = "$files" ] || {
	echo "FAIL: the two builds made different sets of files"
	failed=1
}
for file in $files; do
	file=${file#./}
	if cmp -s "$tmp/one/$file" "$tmp/two/$file"; then
		echo "same: $(cd "$tmp/one" && sha256sum "$file")"
	else
		echo "FAIL: $file differs between the two builds"
		if command -v diffoscope >/dev/null 2>&1; then
			diffoscope "$tmp/one/$file" "$tmp/two/$file"
		fi
		failed=1
	fi
done
count=$(printf '%s\n' "$files" | grep -c '\.buildinfo$')
[ "$count" -eq 10 ] || {
	echo "FAIL: $count build records, expected 10, one for each build"
	failed=1
}
exit $failed
