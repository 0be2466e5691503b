#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks that each documented install line installs what debian/control
# declares that its build needs, no less and no more: the Build-Depends
# that the line's build profiles keep, with the packages of
# build-essential that it names (g++ and make, the compiler and the build
# tool), and the extra packages of its row, each with its reason. The
# Windows and release lines install the list itself (apt-get build-dep).
#
# usage: check-build-depends.sh SOURCE

usage="SOURCE"
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
[ $# -eq 1 ] || usage
source=$1
export LC_ALL=C

# declared PROFILES: the Build-Depends that the build profiles PROFILES
# keep, one name a line. Each relation is "name [arch...] <!profile ...>";
# an architecture list keeps it on those only (this reads the host's as
# dpkg gives it, amd64 where dpkg is missing), a profile prefixed with !
# drops it when that profile is on. debhelper-compat is dpkg-buildpackage's.
declared() {
	architecture=$(dpkg --print-architecture 2>/dev/null || echo amd64)
	awk -v profiles=" $1 " -v architecture="$architecture" '
		/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, "") }
		on && /^[^ #]/ && !/^Build-Depends:/ { on = 0 }
		on && !/^#/ { text = text " " $0 }
		END {
			n = split(text, relations, ",")
			for (i = 1; i <= n; i++) {
				relation = relations[i]
				if (relation !~ /[a-z]/) continue
				keep = 1
				if (match(relation, /\[[^]]*\]/)) {
					arches = " " substr(relation, RSTART + 1, RLENGTH - 2) " "
					if (index(arches, " " architecture " ") == 0) keep = 0
				}
				if (match(relation, /<[^>]*>/)) {
					m = split(substr(relation, RSTART + 1, RLENGTH - 2), terms, " ")
					for (j = 1; j <= m; j++)
						if (terms[j] ~ /^!/ && index(profiles, " " substr(terms[j], 2) " ")) keep = 0
						else if (terms[j] !~ /^!/ && !index(profiles, " " terms[j] " ")) keep = 0
				}
				split(relation, words, " ")
				if (keep && words[1] != "debhelper-compat") print words[1]
			}
		}' "$source/debian/control" | sort -u
}

# document|the line, as grep -x finds it|its build profiles|extra packages|why
n=0
while IFS='|' read -r document pattern profiles extras why; do
	n=$((n + 1))
	[ -z "$extras" ] || [ -n "$why" ] || fail "$document: $extras, with no reason"
	line=$(grep -x -- "$pattern" "$source/$document")
	if [ -z "$line" ] || [ "$(printf '%s\n' "$line" | wc -l)" -ne 1 ]; then
		fail "$document has no one line that matches $pattern"
		continue
	fi
	installed=$(printf '%s\n' "$line" | grep -o 'apt-get install [^&]*' | sed 's/^apt-get install//' |
		tr ' ' '\n' | grep -v '^-' | grep . | sort -u)
	[ -n "$installed" ] || { fail "$document's line \"$line\" installs nothing"; continue; }
	wanted=$(
		declared "$profiles"
		echo g++
		echo make
		# shellcheck disable=SC2086 # the names, one a word
		[ -z "$extras" ] || printf '%s\n' $extras
	)
	wanted=$(printf '%s\n' "$wanted" | sort -u)
	missing=$(printf '%s\n' "$wanted" | grep -vxF -e "$installed")
	extra=$(printf '%s\n' "$installed" | grep -vxF -e "$wanted")
	# shellcheck disable=SC2086 # the names, one a word
	[ -z "$missing" ] || fail "$document's line \"$line\" lacks:" $missing
	# shellcheck disable=SC2086 # the names, one a word
	[ -z "$extra" ] || fail "$document's line \"$line\" installs what debian/control does not declare:" $extra
done <<ROWS
README.md|apt-get update && .* && ./build/fib-report .*|nocheck pkg.fib-report.nowindows||
README.md|apt-get update && .* && ctest --test-dir build --output-on-failure|pkg.fib-report.nowindows||
HACKING.md|sudo apt-get update && sudo apt-get install -y --no-install-recommends g++ clang .*|pkg.fib-report.nowindows|clang|the strict-clang preset's compiler
ROWS
[ "$n" -eq 3 ] || fail "read $n rows of install lines, not 3"
[ "$failed" -eq 0 ] && echo "$n install lines as debian/control declares"
exit $failed
