#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks a release as anyone can: rebuilds both packages, their build
# records and their software bills from the source package, in a clean
# root of the Debian release that the records name holding exactly the
# versions that they list, and compares them byte for byte with the
# released ones. The root is made by mmdebstrap and removed after; the
# build in it runs as an unprivileged user. Nothing on this system
# changes: if the files differ, the rebuilt ones are left in DIR/rebuilt,
# and nothing else is.
#
# usage: tests/check-release.sh DIR
#
# DIR holds the release's seven files: fib-report-<version>.tar.gz, the
# -win32.zip and the -Linux.tar.gz, each with its .buildinfo record and
# .cdx.json bill. Run it as root, from a checkout of the repository, on
# Debian 12 or 13: either release can check either. The packages come
# from the archives that this system's apt sources name, from the recorded
# release's main, updates and (if the sources name a security archive)
# security suites. A version that has left them is in Debian's snapshot
# archive: set MIRROR and SECURITY_MIRROR to its addresses for a day after
# the build.

usage="DIR (holding the release's seven files)"
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
[ $# -eq 1 ] || usage
need mmdebstrap
cd "$1" || exit 2
dir=$(pwd)

# one PATTERN: the one file of the release that PATTERN names.
one() {
	# shellcheck disable=SC2086 # PATTERN is a glob
	set -- $1
	if [ $# -ne 1 ] || [ ! -f "$1" ]; then echo "$dir holds no single $1" >&2; exit 2; fi
	echo "$1"
}
source=$(one 'fib-report-*[0-9].tar.gz')
version=${source#fib-report-}
version=${version%.tar.gz}
windows=fib-report-$version-win32
linux=fib-report-$version-Linux
files="$source $(one "$windows.zip") $(one "$windows.buildinfo") $(one "$windows.cdx.json")"
files="$files $(one "$linux.tar.gz") $(one "$linux.buildinfo") $(one "$linux.cdx.json")"
field() {
	sed -n "s/^$1: //p" "$windows.buildinfo" "$linux.buildinfo" | sort -u
}
codename=$(field Build-Release | sed -n 's/^Debian GNU\/Linux .* (\([a-z]*\))$/\1/p')
[ "$(echo "$codename" | wc -w)" -eq 1 ] || { echo "the records name no one Debian release: $(field Build-Release)" >&2; exit 2; }
[ "$(field Build-Architecture)" = "$(dpkg --print-architecture)" ] ||
	{ echo "the records were built on $(field Build-Architecture), and this is $(dpkg --print-architecture)" >&2; exit 2; }
# Every recorded version, and a build tool for the rebuild: the records
# leave it out, as it shapes none of the bytes.
packages=$(sed -n 's/^ \([^ ]*\) (= \([^)]*\)),\{0,1\}$/\1=\2/p' "$windows.buildinfo" "$linux.buildinfo" | sort -u | tr '\n' ,)make

# The archive, as this system's apt sources name it for its own release.
# shellcheck source=/dev/null # the system's own release file
. /etc/os-release
site() {
	# shellcheck disable=SC2016 # $(SITE) is apt's
	apt-get indextargets --no-release-info --format '$(SITE)' "Release: $1" 'Target-Of: deb' | head -n 1
}
mirror=${MIRROR:-$(site "$VERSION_CODENAME")}
security=${SECURITY_MIRROR:-$(site "$VERSION_CODENAME-security")}
[ -n "$mirror" ] || { echo "The apt sources of this system name no archive for $VERSION_CODENAME: set MIRROR." >&2; exit 2; }
suites="deb $mirror $codename main|deb $mirror $codename-updates main"
if [ -n "$security" ]; then
	suites="$suites|deb $security $codename-security main"
else
	echo "The apt sources of this system name no security archive: without it (SECURITY_MIRROR), a version from $codename-security cannot be installed."
fi

# What the root's unprivileged user runs: both builds as the release made
# them, without the tests, dated as their records are.
cat >"$tmp/rebuild.sh" <<EOF || exit 2
set -e
epoch() { sed -n 's/^ SOURCE_DATE_EPOCH="\\(.*\\)"\$/\\1/p' "/release/\$1"; }
cd /release/src && tar -xzf ../$source && cd fib-report-$version
export SOURCE_DATE_EPOCH=\$(epoch $windows.buildinfo)
cmake --preset windows-x86 -DBUILD_TESTING=OFF && cmake --build --preset windows-x86 && cpack --preset windows-x86
export SOURCE_DATE_EPOCH=\$(epoch $linux.buildinfo)
cmake -S . -B build -DBUILD_TESTING=OFF && cmake --build build && cpack --config build/CPackConfig.cmake -B build
mkdir /release/src/rebuilt
cp build-windows-x86/$windows.zip build-windows-x86/$windows.buildinfo build-windows-x86/$windows.cdx.json \\
	build/$linux.tar.gz build/$linux.buildinfo build/$linux.cdx.json /release/src/rebuilt/
EOF
mkdir "$tmp/out" || exit 2
echo "Rebuilding $version in a root of Debian $codename, from $mirror ${security:+and $security}"
IFS='|'
# shellcheck disable=SC2086 # the suites are split at |
set -- $suites
unset IFS
# shellcheck disable=SC2016,SC2086 # $1 is mmdebstrap's; $files are words
mmdebstrap --variant=essential --include="$packages" --aptopt='APT::Get::allow-downgrades "true"' \
	--customize-hook='mkdir -p "$1/release/src" && chown 65534:65534 "$1/release/src"' \
	--customize-hook="copy-in $files $tmp/rebuild.sh /release" \
	--customize-hook='chroot --userspec=65534:65534 "$1" env -i HOME=/release/src LC_ALL=C.UTF-8 PATH=/usr/bin:/bin sh /release/rebuild.sh' \
	--customize-hook="copy-out /release/src/rebuilt $tmp/out" \
	"$codename" /dev/null "$@" || { fail "the rebuild failed"; exit 1; }

for file in $files; do
	[ "$file" = "$source" ] && continue
	cmp "$file" "$tmp/out/rebuilt/$file" && continue
	fail "$file differs from the rebuilt one"
	case $file in *.buildinfo | *.json) diff -u "$file" "$tmp/out/rebuilt/$file" ;; esac
done
if [ "$failed" -ne 0 ]; then
	rm -rf "$dir/rebuilt" && mv "$tmp/out/rebuilt" "$dir/rebuilt" &&
		echo "The rebuilt files are in $dir/rebuilt: diffoscope (apt-get install diffoscope) shows where they differ."
else
	echo "the same bytes"
fi
exit $failed
