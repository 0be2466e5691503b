#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks a release as anyone can: rebuilds this checkout's commit as
# debian/rules builds a release, without the tests, in a clean root of the
# Debian release that the release's .buildinfo names, with the packages it
# lists, each pinned to its listed version, and compares every file it
# lists (the .dsc, the .deb, the ZIP, the bills) and the .dsc's source
# tarball with those in DIR. A pin gets a version only from an archive that
# has it: the root's versions are then compared with the listed ones, and
# each package that differs is named, with both versions, in a warning
# ("W: "), whether or not the files are the same. The root, made by
# mmdebstrap in memory, goes when done, at once on a signal; the build in
# it runs unprivileged. Nothing on this system changes: files that differ
# are left in DIR/rebuilt, owned by DIR's owner.
#
# DIR holds one .buildinfo and the files that it and its .dsc list. Run it
# as root or through sudo, from a checkout of the release's tag, v<version>,
# on Debian 12 or 13: either can check either. The packages come from the
# archives that this system's apt sources name (the release's main, updates
# and, if named, security suites), or from MIRROR and SECURITY_MIRROR where
# they are set (an empty SECURITY_MIRROR leaves the security suite out).
# For a version that has left the suites, set both to Debian's snapshot
# archive (its debian and debian-security archives) at a time after the
# build: the check names the time, a day after the record's Build-Date.
# It ends with status 0 when every file is the rebuilt one, even where the
# root was not the record's (which it warns of: the listed versions that
# differ then do not change the files), and 1 when one is missing or
# differs.

usage="DIR (holding the release's .buildinfo and the files it lists)"
. "$(dirname "$0")/lib.sh"
[ $# -eq 1 ] || usage
[ "$(id -u)" -eq 0 ] || {
	echo "${0##*/}: the clean root is made by mmdebstrap, which needs root: run it as root or through sudo" >&2
	exit 2
}
need mmdebstrap
perl -MDpkg::Control -e 1 2>/dev/null || skip "perl cannot read Debian control files (apt-get install libdpkg-perl)"
need xz xz-utils
# mmdebstrap makes its root in a tmpfs in $tmp, and runs in a pid namespace
# and a session of its own, which the terminal's signals do not reach. The
# namespace's first process is a shell that ends on TERM once it has set its
# trap; when it ends, the kernel ends all the others before unshare sees it
# end. Then the tmpfs, with all that is mounted in it, is unmounted at once,
# and $tmp goes. (A mount namespace would need a root that is a mount,
# which a chroot's is not.)
builder=
# shellcheck disable=SC2317 # called by the traps
remove_tmp() {
	if [ -n "$builder" ]; then
		# shellcheck disable=SC2046 # unshare's child, while it has one
		while kill -TERM $(cat "/proc/$builder/task/$builder/children" 2>/dev/null) 2>/dev/null; do sleep 0.1; done
		kill -KILL "$builder" 2>/dev/null # one that has none yet
		wait "$builder"
	fi
	[ -z "$tmp" ] || ! mountpoint -q "$tmp/root" || umount --lazy "$tmp/root"
	[ -z "$tmp" ] || rm -rf --one-file-system "$tmp"
}
for trapped in INT TERM HUP; do
	# shellcheck disable=SC2064 # the signal is the loop's, now
	trap "remove_tmp; echo '${0##*/}: interrupted' >&2; trap - EXIT $trapped; kill -s $trapped \$\$" "$trapped"
done
releases=/usr/share/distro-info/debian.csv
[ -f "$releases" ] || skip "$releases not found (apt-get install distro-info-data)"
dir=$(cd "$1" && pwd) || exit 2
top=$(cd "$here/.." && pwd)
export LC_ALL=C.UTF-8
# The checkout may be another user's, as under sudo: git reads it all the same.
git="git -c safe.directory=$top -C $top"
commit=$($git rev-parse --verify HEAD) || exit 2
[ -z "$($git status --porcelain --untracked-files=no)" ] ||
	{ fail "$top differs from its commit $commit: check a release from a clean checkout"; exit 2; }

# field FILE NAME: the field NAME of the Debian control file FILE, as dpkg
# reads it (a signature around it is no part of it).
field() {
	perl -MDpkg::Control -e '
		my $c = Dpkg::Control->new(type => CTRL_UNKNOWN);
		$c->load($ARGV[0]) or exit 1;
		print $c->{$ARGV[1]} // "", "\n";' "$1" "$2" || { fail "$1 is no Debian control file"; exit 2; }
}
# checksums FILE: "SHA256 NAME" for each file that FILE (.buildinfo, .dsc) lists.
checksums() {
	field "$1" Checksums-Sha256 | awk 'NF == 3 { print $1, $3 }'
}

set -- "$dir"/*.buildinfo
if [ $# -ne 1 ] || [ ! -f "$1" ]; then fail "$dir holds no one .buildinfo, but: $*"; exit 2; fi
record=${1##*/}
listed=$(checksums "$dir/$record")
dsc=$(printf '%s\n' "$listed" | awk '$2 ~ /\.dsc$/ { print $2 }')
if [ -z "$listed" ] || [ -z "$dsc" ]; then fail "$record lists no files, or no source package"; exit 2; fi
# Every file of the release, as the record lists it and as the .dsc lists
# the source's, must be there and be the listed one.
[ -f "$dir/$dsc" ] && listed=$(printf '%s\n%s\n' "$listed" "$(checksums "$dir/$dsc")")
printf '%s\n' "$listed" | while read -r sum name; do
	if [ ! -f "$dir/$name" ]; then
		echo "FAIL: $name, which the release lists, is missing from $dir"
	elif [ "$(sha256sum <"$dir/$name" | cut -d ' ' -f 1)" != "$sum" ]; then
		echo "FAIL: $name is not the file that the release lists"
	fi
done | grep . && exit 1

# The Debian release of the build: base-files' version starts with its
# number. The packages, and an apt pin of each to its version, which holds
# for every architecture (libc6:i386 must be libc6's version, say).
base=$(field "$dir/$record" Installed-Build-Depends | sed -n 's/^ *base-files (= \([0-9]*\)[^)]*),*$/\1/p')
codename=$(awk -F , -v number="$base" '$1 == number { print $3 }' "$releases")
[ -n "$codename" ] || { fail "$record names no Debian release that $releases knows (base-files $base)"; exit 2; }
architecture=$(field "$dir/$record" Build-Architecture)
[ "$architecture" = "$(dpkg --print-architecture)" ] ||
	{ fail "the release was built on $architecture, and this is $(dpkg --print-architecture)"; exit 2; }
versions=$(field "$dir/$record" Installed-Build-Depends | sed -n 's/^ *\([^ ]*\) (= \([^)]*\)),*$/\1 \2/p')
packages=$(printf '%s\n' "$versions" | cut -d ' ' -f 1 | tr '\n' ,)
# The Windows tests' wine32 is an i386 package.
architectures=$architecture
[ "$architecture" != amd64 ] || architectures=amd64,i386

# The archive, as this system's apt sources name it for its own release.
system=$(os_release VERSION_CODENAME)
site() {
	# shellcheck disable=SC2016 # $(SITE) is apt's
	apt-get indextargets --no-release-info --format '$(SITE)' "Release: $1" 'Target-Of: deb' | head -n 1
}
mirror=${MIRROR:-$(site "$system")}
security=${SECURITY_MIRROR-$(site "$system-security")}
[ -n "$mirror" ] || { fail "the apt sources of this system name no archive for $system: set MIRROR"; exit 2; }
suites="deb $mirror $codename main|deb $mirror $codename-updates main"
if [ -n "$security" ]; then
	suites="$suites|deb $security $codename-security main"
else
	echo "No security archive (SECURITY_MIRROR, or this system's apt sources): a version from $codename-security cannot be installed."
fi

# The source must be this commit's: the files of the source tarball that
# the .dsc lists are those of the commit, but git's own, which dpkg-source
# leaves out.
tarball=$(checksums "$dir/$dsc" | awk '$2 ~ /\.tar\./ { print $2 }')
mkdir "$tmp/released" "$tmp/commit" && tar -xf "$dir/$tarball" -C "$tmp/released" &&
	$git archive --format=tar "$commit" | tar -xf - -C "$tmp/commit" || exit 2
set -- "$tmp/released"/*
if [ $# -ne 1 ] || [ ! -d "$1" ]; then fail "$tarball holds no one folder"; exit 1; fi
differences=$(diff -rq -x '.git*' "$1" "$tmp/commit" | sed "s|$1/||g; s|$1|the source|; s|$tmp/commit/||g; s|$tmp/commit|the commit|")
if [ -n "$differences" ]; then
	fail "the source of the release, $tarball, is not commit $commit, which this checkout holds:"
	printf '%s\n' "$differences"
	exit 1
fi
# The release's tag must name that commit.
tag=v$(field "$dir/$record" Version)
[ "$($git rev-parse --quiet --verify "refs/tags/$tag^{commit}")" = "$commit" ] ||
	{ fail "this checkout holds commit $commit, which is not the release's tag $tag: check out the tag"; exit 1; }

# What the root's unprivileged user runs: the release command, without the
# tests.
mkdir "$tmp/src" "$tmp/out" "$tmp/pins" &&
	printf '%s\n' "$versions" | awk '{ print "Package: " $1 ":any\nPin: version " $2 "\nPin-Priority: 1001\n" }' >"$tmp/pins/release" &&
	$git archive --format=tar --prefix=fib-report/ "$commit" >"$tmp/src/source.tar" || exit 2
cat >"$tmp/src/rebuild.sh" <<'EOF' || exit 2
set -e
cd /release
umask 022
tar -m -xf source.tar
cd fib-report
DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES=nocheck dpkg-buildpackage --sanitize-env -us -uc
EOF
echo "Rebuilding $commit in a root of Debian $codename, from $mirror${security:+ and $security}"
IFS='|'
# shellcheck disable=SC2086 # the suites are split at |
set -- $suites
unset IFS
# apt downloads as _apt, which must get through $tmp and the tmpfs to the
# root.
chmod 711 "$tmp" && mkdir "$tmp/root" && mount -t tmpfs -o mode=711 fib-report-check "$tmp/root" || exit 2
# shellcheck disable=SC2016 # $1 is mmdebstrap's, "$@" the shell's
TMPDIR=$tmp/root setsid unshare --pid --fork --kill-child sh -c 'trap "exit 143" TERM; mmdebstrap "$@" & wait $!' sh \
	--variant=essential --architectures="$architectures" --include="$packages" \
	--aptopt='APT::Get::allow-downgrades "true"' \
	--setup-hook='mkdir -p "$1/etc/apt/preferences.d"' --setup-hook="copy-in $tmp/pins/release /etc/apt/preferences.d" \
	--customize-hook="chroot \"\$1\" dpkg-query --show --showformat='\${db:Status-Abbrev} \${Package} \${Architecture} \${Version}\n' >$tmp/root-versions" \
	--customize-hook='mkdir -p "$1/release" && chown 65534:65534 "$1/release"' \
	--customize-hook="copy-in $tmp/src/source.tar $tmp/src/rebuild.sh /release" \
	--customize-hook='chroot --userspec=65534:65534 "$1" env -i HOME=/release LC_ALL=C.UTF-8 PATH=/usr/bin:/bin sh /release/rebuild.sh' \
	--customize-hook='rm -rf "$1/release/fib-report" "$1/release/source.tar" "$1/release/rebuild.sh"' \
	--customize-hook="copy-out /release $tmp/out" \
	"$codename" /dev/null "$@" &
builder=$!
status=0
wait "$builder" || status=$?
builder=

# The root's versions, once the build's packages were in it, against the
# record's. A name without an architecture is the package of whatever
# architecture was installed (libc6, and libc6:i386 beside it).
if [ -f "$tmp/root-versions" ]; then
	printf '%s\n' "$versions" | awk '
		NR == FNR && $1 == "ii" {
			version[$2 ":" $3] = $4
			if (!($2 in first)) first[$2] = $4
			else if (first[$2] != $4) mixed[$2] = 1
			each[$2] = each[$2] (each[$2] == "" ? "" : ", ") $4 " (" $3 ")" }
		NR == FNR { next }
		{ name = $1; root = "not installed"
			if (name ~ /:/) { if (name in version) root = version[name] }
			else if (name in mixed) root = each[name]
			else if (name in first) root = first[name]
			if (root != $2) print "  " name ": recorded " $2 ", root\047s " root }' "$tmp/root-versions" - >"$tmp/root-differs"
	rooted=$(wc -l <"$tmp/root-differs")
else
	rooted=unknown
fi
case $rooted in
0) ;;
unknown) echo "W: the rebuild ended before the root's versions could be read: they are not compared with the record's" ;;
*)
	echo "W: the root was not the record's: of the $(printf '%s\n' "$versions" | grep -c .) packages that $record lists, $rooted had other versions there:"
	cat "$tmp/root-differs"
	;;
esac
# snapshot: what gets the listed versions.
snapshot() {
	built=$(field "$dir/$record" Build-Date)
	day=$(date -u -d "$built + 1 day" +%Y%m%dT%H%M%SZ 2>/dev/null) || day="a day after $built"
	echo "For the listed versions, set MIRROR and SECURITY_MIRROR to Debian's snapshot archive (its debian and debian-security archives) at $day, as the header of ${0##*/} says."
}
if [ "$status" -ne 0 ]; then
	fail "the rebuild failed"
	[ "$rooted" = 0 ] || snapshot
	exit 1
fi

differ=
for name in $(printf '%s\n' "$listed" | cut -d ' ' -f 2); do
	if [ ! -f "$tmp/out/release/$name" ]; then
		fail "the rebuild made no $name"
	elif ! cmp -s "$dir/$name" "$tmp/out/release/$name"; then
		case $name in
		*.dsc | *.tar.*) fail "$name differs from the rebuilt one: the release is not of commit $commit, which this checkout holds" ;;
		*) fail "$name differs from the rebuilt one" ;;
		esac
		differ="$differ $name"
	fi
done
if [ -n "$differ" ]; then
	rm -rf "$dir/rebuilt" && mkdir "$dir/rebuilt" &&
		for name in $differ; do cp "$tmp/out/release/$name" "$dir/rebuilt/"; done &&
		chown -R "$(stat -c %u:%g "$dir")" "$dir/rebuilt" &&
		echo "The rebuilt files are in $dir/rebuilt: diffoscope (apt-get install diffoscope) shows where they differ."
	[ "$rooted" = 0 ] || { echo "The root's versions (the warning above) may be why."; snapshot; }
elif [ "$failed" -eq 0 ]; then
	echo "the same bytes, commit $commit (tag $tag)$([ "$rooted" = 0 ] || echo ", from a root that was not the record's (the warning above)"): $(printf '%s\n' "$listed" | cut -d ' ' -f 2 | tr '\n' ' ')"
fi
exit $failed
