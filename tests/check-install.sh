#!/bin/sh
# SPDX-License-Identifier: MIT
#
# Installs the build into a staging directory through DESTDIR, as a
# packager would, under a umask that keeps everything private, and checks
# what lands there and its modes: files rw-r--r-- (the program rwxr-xr-x),
# and every directory the install adds rwxr-xr-x. A directory that was
# there keeps its mode. check-man-page.sh renders the man page.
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

mkdir -p "$stage/usr/share" && chmod 755 "$stage" "$stage/usr" && chmod 750 "$stage/usr/share" || exit 2
(umask 077 && DESTDIR=$stage "$cmake" --install "$build" --config "$config" --prefix /usr --strip) >"$tmp/log" 2>&1 || {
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

modes=$(cd "$stage" && find . -printf '%m %p\n' | LC_ALL=C sort -k 2)
wanted="755 .
755 ./usr
755 ./usr/bin
755 ./usr/bin/fib-report
750 ./usr/share
755 ./usr/share/doc
755 ./usr/share/doc/fib-report
644 ./usr/share/doc/fib-report/LICENSE
644 ./usr/share/doc/fib-report/NEWS
644 ./usr/share/doc/fib-report/README.md
755 ./usr/share/man
755 ./usr/share/man/man1
644 ./usr/share/man/man1/fib-report.1"
if [ "$modes" != "$wanted" ]; then
	echo "FAIL: installed under umask 077 with the modes:"
	printf '%s\n' "$modes"
	echo "expected:"
	printf '%s\n' "$wanted"
	failed=1
fi

sh "$here/check-report.sh" no-args "$expected" "$stage/usr/bin/fib-report" || failed=1
exit $failed
