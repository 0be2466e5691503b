#!/bin/sh
# SPDX-License-Identifier: MIT
#
# Builds one commit twice, as two people would on their own machines, and
# checks that both get byte-identical packages: the Windows ZIP, the .exe
# inside it and the Linux TGZ. The two builds run one after the other, from
# clones in different directories, with different time zones, locales and
# umasks, by the README's own commands and with SOURCE_DATE_EPOCH unset.
#
# usage: tests/check-reproducible.sh [COMMIT]    (default: HEAD)
#
# Needs git, unzip, the native toolchain, and the mingw-w64 cross compiler,
# wine and zip of the README's Windows section. Takes a minute or so.

set -u
top=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$top" rev-parse --verify "${1:-HEAD}^{commit}") || exit 2
version=$(sed -n 's/^  VERSION \([0-9.]*\)$/\1/p' "$top/CMakeLists.txt")

tmp=$(mktemp -d) || exit 2
trap 'rm -rf "$tmp"' EXIT

# build NAME DIRECTORY TZ LOCALE UMASK
build() {
	echo "build $1: $2, TZ=$3, LC_ALL=$4, umask $5, $(date -u '+%H:%M:%S') UTC"
	(
		umask "$5"
		unset SOURCE_DATE_EPOCH
		export TZ="$3" LC_ALL="$4" LANG="$4"
		mkdir -p "$(dirname "$2")" &&
			git clone -q "$top" "$2" && cd "$2" && git checkout -q "$commit" &&
			cmake -S . -B build && cmake --build build &&
			cpack --config build/CPackConfig.cmake -B build &&
			cmake --workflow --preset windows-x86
	) >"$tmp/$1.log" 2>&1 || {
		cat "$tmp/$1.log"
		echo "FAIL: build $1 failed"
		exit 1
	}
	mkdir "$tmp/$1"
	cp "$2/build/fib-report-$version-Linux.tar.gz" \
		"$2/build-windows-x86/fib-report-$version-win32.zip" "$tmp/$1/" || exit 1
	(cd "$tmp/$1" && unzip -q "fib-report-$version-win32.zip") || exit 1
}

build one "$tmp/clone" UTC0 C 022
sleep 2 # past the two-second grain of ZIP times
build two "$tmp/somewhere/else/fib-report" CST-8 C.UTF-8 077

failed=0
for file in "fib-report-$version-win32.zip" "fib-report-$version-win32/fib-report.exe" \
	"fib-report-$version-Linux.tar.gz"; do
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
exit $failed
