#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks the build record beside the package that package.make made
# against what it describes: the package and the program in it, the
# commit and the state of the source tree, the build type and flags of the
# build tree, the Debian release, and the installed Debian packages: every
# package of the build's provenance and of the archivers, and all that
# they need, so that installing that list installs nothing else. Nothing
# in it names this build's path, host or user.
#
# usage: check-package-record.sh CMAKE PROVENANCE PACKAGE_DIR EPOCH BUILD_DIR SOURCE_DIR CONFIG

usage="CMAKE PROVENANCE PACKAGE_DIR EPOCH BUILD_DIR SOURCE_DIR CONFIG"
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
[ $# -eq 7 ] || usage
cmake=$1 provenance=$2 dir=$3 epoch=$4 build=$5 source=$6 config=$7

package=$(cd "$dir" && ls -- *.zip *.tar.gz 2>/dev/null)
top=${package%.zip}
top=${top%.tar.gz}
record=$dir/$top.buildinfo
[ -f "$record" ] || { fail "no build record $top.buildinfo beside $package"; exit 1; }
r=${record##*/}
field() {
	sed -n "s/^$1: //p" "$record"
}
# block NAME: the lines of the multi-line field NAME, without their space.
block() {
	sed -n "/^$1:\$/,/^[^ ]/s/^ //p" "$record"
}
cache() {
	sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}

version=${top#fib-report-}
version=${version%-*}
arch=$(dpkg --print-architecture)
release=$(sed -n 's/^PRETTY_NAME="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' /etc/os-release)
for pair in "Format=1.0" "Source=fib-report" "Binary=fib-report" "Version=$version" \
	"Build-Origin=Debian" "Build-Release=$release" "Build-Architecture=$arch" "Build-Type=$config"; do
	[ "$(field "${pair%%=*}")" = "${pair#*=}" ] || fail "$r: ${pair%%=*} is not ${pair#*=}"
done
[ "$(block Environment)" = "SOURCE_DATE_EPOCH=\"$epoch\"" ] ||
	fail "$r: Environment is not SOURCE_DATE_EPOCH=\"$epoch\": $(block Environment)"

# The commit, and whether the tree differs from it.
if commit=$(git -C "$source" rev-parse HEAD 2>/dev/null); then
	[ "$(field Git-Commit)" = "$commit" ] || fail "$r: Git-Commit is not $commit"
	if [ -n "$(git -C "$source" status --porcelain --untracked-files=no)" ]; then
		[ "$(field Git-Tree-Modified)" = yes ] || fail "$r: the tree is changed, and Git-Tree-Modified is not yes"
	else
		! grep -q '^Git-Tree-Modified:' "$record" || fail "$r: the tree is as committed, and Git-Tree-Modified is there"
	fi
fi

# The flags, as the build tree's cache holds them.
type=$(printf '%s' "$config" | tr '[:lower:]' '[:upper:]')
wanted=
for name in CMAKE_CXX_FLAGS "CMAKE_CXX_FLAGS_$type" CMAKE_EXE_LINKER_FLAGS "CMAKE_EXE_LINKER_FLAGS_$type"; do
	wanted="$wanted$name=\"$(cache "$name")\"
"
done
[ "$(block Build-Flags)" = "${wanted%?}" ] || fail "$r: Build-Flags are not:
$wanted"

# The checksums of the package and of the program in it.
unpack "$dir/$package" "$tmp/unpacked" || exit 1
program=$(sed -n 's/^ [0-9a-f]\{64\} [0-9]* \(.*\/.*\)$/\1/p' "$record")
[ -f "$tmp/unpacked/$program" ] || fail "$r: no program $program in $package"
for file in "$dir/$package" "$tmp/unpacked/$program"; do
	name=${file#"$dir/"}
	name=${name#"$tmp/unpacked/"}
	for sum in md5:Md5 sha1:Sha1 sha256:Sha256; do
		line="$("${sum%:*}sum" <"$file" | cut -d ' ' -f 1) $(wc -c <"$file" | tr -d ' ') $name"
		block "Checksums-${sum#*:}" | grep -qxF -- "$line" || fail "$r: no Checksums-${sum#*:} line \"$line\""
	done
done

# Each package once, with the version installed for the architecture of
# the build (or its own, if it is another's).
depends=$(block Installed-Build-Depends | sed 's/,$//')
[ -n "$depends" ] || fail "$r: no Installed-Build-Depends"
names=$(printf '%s\n' "$depends" | sed 's/ (= .*)$//')
[ -z "$(printf '%s\n' "$names" | sort | uniq -d)" ] || fail "$r: a package is named twice: $names"
printf '%s\n' "$depends" | while read -r name _ installed_version; do
	want=${installed_version%)}
	have=$(version "$name")
	[ "$have" = "$want" ] || { echo "FAIL: $r: $name (= $want), but dpkg has \"$have\""; exit 1; }
done || failed=1

# Among them, every package of the provenance but the build tool's, and
# the archivers'.
archivers=zip
case $package in *.tar.gz) archivers="tar gzip" ;; esac
{
	grep -v '^type \|^flag \|^build-tool ' "$provenance" | cut -d ' ' -f 2
	for archiver in $archivers; do owners "$(command -v "$archiver")"; done
} | sort -u | while read -r name; do
	printf '%s\n' "$names" | grep -qxF -- "$name" || echo "FAIL: $r: does not name $name"
done | grep . && failed=1

# And all that they need: every package that one of them depends on, or
# one of its choices, or a package that provides it, is there.
for name in $names; do
	dpkg-query --show --showformat='${Provides}\n' "$name"
done | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep . | sort -u >"$tmp/provided"
printf '%s\n' "$names" | sed 's/:.*//' >>"$tmp/provided"
for name in $names; do
	dpkg-query --show --showformat='${Pre-Depends}, ${Depends}\n' "$name" | tr ',' '\n' | while read -r choices; do
		[ -n "$choices" ] || continue
		printf '%s\n' "$choices" | tr '|' '\n' | sed 's/^ *//; s/[ :].*//' | grep -qxFf "$tmp/provided" ||
			echo "FAIL: $r: $name needs $choices, and none of it is there"
	done
done | grep . && failed=1

# No path, host or user of this build: no path of its trees anywhere, and
# no host or user name as a whole word of the fields that no other check
# above explains.
grep -qF -e "$build" -e "$source" "$record" && fail "$r names a path of this build"
words=$(grep -v -e '^Build-Release:' -e '^Installed-Build-Depends:' -e '^ [^ ]* (= ' "$record" |
	tr -s ' \t(),="' '\n')
for word in "$build" "$source" "$(uname -n)" "$(id -un)"; do
	if printf '%s\n' "$words" | grep -qxF -- "$word"; then
		fail "$r names this build's path, host or user: $word"
	fi
done

[ "$failed" -eq 0 ] && echo "$r: every field as the package, the build and dpkg say"
exit $failed
