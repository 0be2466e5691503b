#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks the installed documents against the tree that a user of the
# package has, not the source: it fails on any Markdown link in an
# installed text file, and on any file under PREFIX that an installed man
# page names, that leads nowhere in that tree. The tree is the build,
# installed into a staging directory through DESTDIR as a packager would,
# or a .deb, unpacked; gzipped files are read as man and zless read them.
# Links with a scheme (https:, mailto:) and links within the same document
# (#...) are not followed.

usage="PREFIX CMAKE BUILD_DIR CONFIG | PREFIX PACKAGE.deb"
. "$(dirname "$0")/lib.sh"
prefix=${1-}
stage=$tmp/stage

case $# in
4)
	DESTDIR=$stage "$2" --install "$3" --config "$4" >"$tmp/log" 2>&1 ||
		{ cat "$tmp/log"; fail "cmake --install failed"; exit 1; } ;;
2)
	dpkg-deb -x "$2" "$stage" || { fail "cannot unpack $2"; exit 1; } ;;
*) usage ;;
esac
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
# Every path under the prefix that a man page names, without its font
# changes, roff's escapes and the punctuation around it.
named() {
	sed 's/\\f[BIRP]//g; s/\\[&%]//g; s/\\-/-/g' "$1" | tr -s ' \t' '\n' | sed 's/^[("]*//; s/[.,;:)"]*$//' |
		awk -v prefix="$prefix/" 'index($0, prefix) == 1'
}

checked=0
find "$stage" -type f | LC_ALL=C sort >"$tmp/files"
while IFS= read -r file; do
	name=${file#"$stage"}
	case $file in
	*.gz) gzip -dc "$file" >"$tmp/text" || { fail "$name is not gzip"; continue; } ;;
	*) cp "$file" "$tmp/text" ;;
	esac
	grep -Iq . "$tmp/text" || continue # not text
	case ${name%.gz} in
	*/man/man[1-9]*/*) named "$tmp/text" ;;
	*) targets "$tmp/text" ;;
	esac >"$tmp/targets"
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
		if [ ! -e "$resolved" ]; then
			fail "$name names $target, which is not installed"
			continue
		fi
		real=$(cd "$(dirname "$resolved")" && pwd -P)/$(basename "$resolved")
		case $real/ in
		"$root"/*) ;;
		*) fail "$name names $target, outside the installed tree" ;;
		esac
	done <"$tmp/targets"
done <"$tmp/files"
[ "$failed" -ne 0 ] || echo "every installed link and name resolves ($checked)"
exit $failed
