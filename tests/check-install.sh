#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Installs the build into a staging directory through DESTDIR, as a
# packager would, under a umask that keeps everything private, and checks
# what lands there and its modes: exactly the installed files, rw-r--r--
# (the program rwxr-xr-x), and every directory the install adds
# rwxr-xr-x. A directory that was there keeps its mode. Then runs the
# installed program.
#
# FILES is the list of installed files under /usr, the program first.

usage="CMAKE BUILD_DIR CONFIG EXPECTED FILES"
. "$(dirname "$0")/lib.sh"
[ $# -eq 5 ] || usage
cmake=$1 build=$2 config=$3 expected=$4 files=$5
stage=$tmp/stage

mkdir -p "$stage/usr/share" && chmod 755 "$stage" "$stage/usr" && chmod 750 "$stage/usr/share" || exit 2
(umask 077 && DESTDIR=$stage "$cmake" --install "$build" --config "$config" --prefix /usr --strip) >"$tmp/log" 2>&1 ||
	{ cat "$tmp/log"; fail "cmake --install failed"; exit 1; }

# The one folder that was there keeps its 750.
program=${files%%;*}
wanted=$(
	printf '%s\n' "$files" | tr ';' '\n' | while read -r file; do
		mode=644
		[ "$file" = "$program" ] && mode=755
		echo "$mode ./usr/$file"
		folder=usr/$file
		while folder=${folder%/*} && [ "$folder" != usr ]; do
			mode=755
			[ "$folder" = usr/share ] && mode=750
			echo "$mode ./$folder"
		done
	done
	echo "755 ."
	echo "755 ./usr"
)
wanted=$(printf '%s\n' "$wanted" | LC_ALL=C sort -u -k 2)
modes=$(cd "$stage" && find . -printf '%m %p\n' | LC_ALL=C sort -k 2)
if [ "$modes" != "$wanted" ]; then
	fail "installed under umask 077 with the modes:"
	printf '%s\n' "$modes"
	echo "expected:"
	printf '%s\n' "$wanted"
fi

sh "$here/check-report.sh" no-args "$expected" "$stage/usr/$program" || failed=1
[ "$failed" -eq 0 ] && echo "installed: $(printf '%s\n' "$files" | tr ';' ' ')"
exit $failed
