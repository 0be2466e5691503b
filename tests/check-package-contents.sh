#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Unpacks the package that package.make made, as a user would, and checks
# that it holds exactly the installed files under one folder named as the
# package, each dated EPOCH (debian/changelog's date, as dpkg reads it), and
# that the program in it prints the report.
#
# FILES is the list of installed files, the program first. COMMAND, if
# given, runs the program (an emulator, say).

usage="CMAKE PACKAGE_DIR EPOCH EXPECTED FILES [COMMAND...]"
. "$(dirname "$0")/lib.sh"
[ $# -ge 5 ] || usage
cmake=$1 dir=$2 epoch=$3 expected=$4 files=$5
shift 5

package=$(packaged "$dir") || exit 1
top=${package%.zip}

unpack "$dir/$package" "$tmp/unpacked" || exit 1
actual=$(cd "$tmp/unpacked" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "$files" | tr ';' '\n' | sed "s|^|$top/|" | sort)
if [ "$actual" != "$wanted" ]; then
	fail "$package holds:"
	printf '%s\n' "$actual" | sed 's/^/  /'
	echo "expected exactly:"
	printf '%s\n' "$wanted" | sed 's/^/  /'
fi

wrong=$(undated "$tmp/unpacked" "$epoch")
[ -z "$wrong" ] || fail "not dated @$epoch: $wrong"

program=$tmp/unpacked/$top/${files%%;*}
(caller_locale && exec sh "$here/check-report.sh" no-args "$expected" "$@" "$program") || failed=1
[ "$failed" -eq 0 ] && echo "$package: $(printf '%s\n' "$actual" | wc -l) files as installed, dated @$epoch"
exit $failed
