#!/bin/sh
# SPDX-License-Identifier: MIT
#
# Installs the build into a staging directory through DESTDIR, as a
# packager would, and checks what lands there. check-man-page.sh renders
# the man page.
#
# usage: check-install.sh CMAKE BUILD_DIR CONFIG EXPECTED

set -u
if [ $# -ne 4 ]; then
	echo "usage: check-install.sh CMAKE BUILD_DIR CONFIG EXPECTED" >&2
	exit 2
fi
cmake=$1 build=$2 config=$3 expected=$4
here=$(dirname "$0")

tmp=$(mktemp -d) || exit 2
trap 'rm -rf "$tmp"' EXIT
stage=$tmp/stage

DESTDIR=$stage "$cmake" --install "$build" --config "$config" --prefix /usr --strip >"$tmp/log" 2>&1 || {
	cat "$tmp/log"
	echo "FAIL: cmake --install failed"
	exit 1
}

failed=0
for file in usr/bin/fib-report usr/share/man/man1/fib-report.1 \
	usr/share/doc/fib-report/README.md usr/share/doc/fib-report/NEWS \
	usr/share/doc/fib-report/LICENSE; do
	[ -f "$stage/$file" ] || { echo "FAIL: $file not installed"; failed=1; }
done
[ "$failed" -eq 0 ] || { cat "$tmp/log"; exit 1; }

sh "$here/check-report.sh" no-args "$expected" "$stage/usr/bin/fib-report" || failed=1
exit $failed
