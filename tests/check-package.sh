#!/bin/sh
# Builds the release package with CPack, unpacks it as a user would and
# runs the program inside it.
#
# usage: check-package.sh CMAKE CPACK BUILD_DIR CONFIG EXPECTED PROGRAM [COMMAND...]
#
# PROGRAM is the path of the executable inside the unpacked package, such as
# bin/fib-report.exe; COMMAND, if given, runs it (an emulator, say).

set -u
if [ $# -lt 6 ]; then
	echo "usage: check-package.sh CMAKE CPACK BUILD_DIR CONFIG EXPECTED PROGRAM [COMMAND...]" >&2
	exit 2
fi
cmake=$1 cpack=$2 build=$3 config=$4 expected=$5 program=$6
shift 6
here=$(dirname "$0")

tmp=$(mktemp -d) || exit 2
trap 'rm -rf "$tmp"' EXIT

"$cpack" --config "$build/CPackConfig.cmake" -C "$config" -B "$tmp/out" >"$tmp/log" 2>&1 || {
	cat "$tmp/log"
	echo "FAIL: cpack failed"
	exit 1
}
package=$(ls "$tmp/out"/*.zip "$tmp/out"/*.tar.gz 2>/dev/null)
if [ "$(printf '%s\n' "$package" | wc -l)" -ne 1 ] || [ -z "$package" ]; then
	echo "FAIL: expected one package, found: $package"
	exit 1
fi
echo "package: $(basename "$package")"

mkdir "$tmp/unpacked" && (cd "$tmp/unpacked" && "$cmake" -E tar xf "$package") || exit 1
top=$(ls -d "$tmp/unpacked"/*)
failed=0
for file in "$program" share/doc/fib-report/README.md; do
	[ -f "$top/$file" ] || { echo "FAIL: $file is not in the package"; failed=1; }
done
[ "$failed" -eq 0 ] || exit 1

sh "$here/check-report.sh" no-args "$expected" "$@" "$top/$program"
