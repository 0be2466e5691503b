#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Installs the build into a staging directory through DESTDIR, as a
# packager would, and fails on any Markdown link in an installed text file
# that leads nowhere in the installed tree: a user of the package has that
# tree, not the source. Links with a scheme (https:, mailto:) and links
# within the same document (#...) are not followed.
#
# usage: check-installed-links.sh CMAKE BUILD_DIR CONFIG

usage="CMAKE BUILD_DIR CONFIG"
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
[ $# -eq 3 ] || usage
cmake=$1 build=$2 config=$3

stage=$tmp/stage

DESTDIR=$stage "$cmake" --install "$build" --config "$config" --prefix /usr >"$tmp/log" 2>&1 || {
	cat "$tmp/log"
	echo "FAIL: cmake --install failed"
	exit 1
}
root=$(cd "$stage" && pwd -P) || exit 2

# The target of every inline link, [text](target "title"), and of every
# reference definition, [label]: target, one a line, as written.
targets() {
	{
		grep -o '](<[^>]*>' "$1" | sed 's/^](<//; s/>$//'
		grep -o '](\([^()<[:space:]]\|([^()[:space:]]*)\)*' "$1" | sed 's/^](//'
		sed -n 's/^ \{0,3\}\[[^]]*\]:[[:space:]]*<\{0,1\}\([^>[:space:]]*\).*/\1/p' "$1"
	} | grep -v '^$'
}

checked=0
find "$stage" -type f | LC_ALL=C sort >"$tmp/files"
while IFS= read -r file; do
	grep -Iq . "$file" || continue # not text
	targets "$file" >"$tmp/targets"
	while IFS= read -r target; do
		case $target in
		[A-Za-z]*:*) # a scheme, if what comes before the colon is one
			scheme=${target%%:*}
			case $scheme in *[!A-Za-z0-9+.-]*) ;; *) continue ;; esac ;;
		'#'*) continue ;;
		esac
		checked=$((checked + 1))
		path=${target%%#*}
		path=${path%%\?*}
		case $path in
		/*) resolved=$stage$path ;;
		*) resolved=$(dirname "$file")/$path ;;
		esac
		name=${file#"$stage"}
		if [ ! -e "$resolved" ]; then
			echo "FAIL: $name links to $target, which is not installed"
			failed=1
			continue
		fi
		real=$(cd "$(dirname "$resolved")" && pwd -P)/$(basename "$resolved")
		case $real/ in
		"$root"/*) ;;
		*) echo "FAIL: $name links to $target, outside the installed tree"; failed=1 ;;
		esac
	done <"$tmp/targets"
done <"$tmp/files"
[ "$failed" -ne 0 ] || echo "every installed link resolves ($checked links)"
exit $failed
