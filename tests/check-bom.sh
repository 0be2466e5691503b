#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks the software bill, NAME.cdx.json, beside each package NAME.zip or
# NAME.deb in DIR: package.make's ZIP, or the release's two. CycloneDX's
# strict 1.6 validator must pass it, and each licence be an SPDX expression.
# Then every claim must be what another source says (sha256sum, dpkg,
# objdump, CMake, debian/control's Maintainer, the licence table): it lists
# what the program holds and loads, and no other component or part, and
# names no path, host or user.

usage="CMAKE TABLE DIR EPOCH"
. "$(dirname "$0")/lib.sh"
[ $# -eq 4 ] || usage
cmake=$1 table=$2 dir=$(cd "$3" && pwd) epoch=$4 || exit 1
python3 -c 'import cyclonedx.validation.json, jsonschema' 2>/dev/null ||
	skip "the CycloneDX validator needs python3-cyclonedx-lib and python3-jsonschema"
distro=debian-$(os_release VERSION_ID)
maintainer=$(sed -n 's/^Maintainer: //p' "$here/../debian/control")
licences "$table" >"$tmp/licences" || exit 1

# check PACKAGE: checks the bill beside PACKAGE, in a shell of its own.
check() (
	package=${1##*/}
	top=${package%.*}
	bom=$dir/$top.cdx.json
	b=${bom##*/}
	[ -f "$bom" ] || { fail "no software bill $b beside $package"; exit 1; }
	# What differs between the kinds: the name, version and URL of the
	# package, its compiler's target, the start files that the link puts in
	# (as the provenance's "linked" lines name them), and where the program is.
	case $package in
	*.zip)
		version=${top#fib-report-} system=${top##*-}
		version=${version%-"$system"}
		main="generic - fib-report $version os=$system"
		target=i686-w64-mingw32 starts="crt2.o crtbegin.o libmsvcrt.a" where="*/fib-report.exe"
		unpack "$1" "$tmp/$top" || exit 1
		;;
	*.deb)
		version=$(dpkg-deb --field "$1" Version) arch=$(dpkg-deb --field "$1" Architecture)
		main="deb debian fib-report $version arch=$arch&distro=$distro"
		target=$(dpkg-architecture -a "$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
		starts="Scrt1.o crtbeginS.o" where=usr/bin/fib-report
		dpkg-deb -x "$1" "$tmp/$top" || { fail "dpkg-deb cannot unpack $package"; exit 1; }
		;;
	esac
	compiler=$target-g++ objdump=$target-objdump
	program=$(find "$tmp/$top" -type f -path "$tmp/$top/$where")
	[ -f "$program" ] || { fail "no program $where in $package"; exit 1; }

	# What the bill says, a claim a line, once the validator has passed it;
	# "bad ..." for what is wrong in itself.
	python3 - "$bom" >"$tmp/said" <<'EOF'
import getpass, json, socket, sys
from cyclonedx.schema import SchemaVersion
from cyclonedx.spdx import is_expression
from cyclonedx.validation.json import JsonStrictValidator
from packageurl import PackageURL

text = open(sys.argv[1], encoding="utf-8").read()
error = JsonStrictValidator(SchemaVersion.V1_6).validate_str(text)
if error is not None:
    print("invalid:", error)
    sys.exit(1)
bom = json.loads(text)
meta, refs = bom["metadata"], set()


def entity(who, email):
    return "%s <%s>" % (who.get("name"), email)


def components(kind, items, within):
    for item in items:
        refs.add(item.get("bom-ref"))
        shipped = {p["name"]: p["value"] for p in item.get("properties", [])}.get("fib-report:shipped", "-")
        licences = [choice.get("expression", "?") for choice in item.get("licenses", [])]
        for expression in licences:
            if not is_expression(expression):
                print("bad licence, not an SPDX expression:", expression)
        if "purl" in item:
            purl = PackageURL.from_string(item["purl"])
            if (purl.type, purl.namespace, purl.name, purl.version) != ("deb", "debian", item["name"], item["version"]):
                print("bad package URL, of another package:", item["purl"])
            print(kind, purl.name, purl.version, purl.qualifiers.get("arch"), purl.qualifiers.get("distro"),
                  shipped, ",".join(licences) or "-")
        else:
            print("part", within, item["type"], item["name"], item.get("scope"), shipped)
        components(kind, item.get("components", []), item["name"])


main = meta["component"]
purl = PackageURL.from_string(main.get("purl", "pkg:generic/none"))
print("serial", bom["serialNumber"])
print("date", meta["timestamp"])
for who in meta.get("authors", []):
    print("author", entity(who, who.get("email")))
for who in meta.get("supplier"), main.get("supplier"):
    print("supplier", entity(who or {}, ([c.get("email") for c in (who or {}).get("contact", [])] or [None])[0]))
for tool in meta.get("tools", {}).get("components", []):
    print("tool", tool["name"], tool.get("version"))
print("main", purl.type, purl.namespace or "-", purl.name, purl.version,
      "&".join("%s=%s" % pair for pair in sorted(purl.qualifiers.items())) or "-", main.get("version"),
      " ".join(h["alg"] + ":" + h["content"] for h in main["hashes"]))
components("component", bom["components"], "-")
for formula in bom["formulation"]:
    components("build", formula["components"], "-")
for entry in bom["dependencies"]:
    for ref in [entry["ref"]] + entry.get("dependsOn", []):
        if ref not in refs | {main["bom-ref"]}:
            print("bad reference, to no component:", ref)


def strings(value):
    if isinstance(value, dict):
        value = list(value.values())
    if isinstance(value, list):
        for item in value:
            yield from strings(item)
    elif isinstance(value, str):
        yield value


for value in strings(bom):
    if value.startswith("/") or value in (socket.gethostname(), getpass.getuser()):
        print("bad value, a path, host or user:", value)
EOF
	case $? in
	0) ;;
	*) cat "$tmp/said"; fail "$b: the validator or the library refuses it"; exit 1 ;;
	esac
	sed -n "s|^bad |FAIL: $b: |p" "$tmp/said" | grep . && failed=1

	# says CLAIM: the bill must make CLAIM, as it reads above.
	says() {
		grep -qxF -- "$1" "$tmp/said" || fail "$b does not say \"$1\""
	}
	sum() {
		sha256sum <"$1" | cut -d ' ' -f 1
	}
	says "serial urn:uuid:$(python3 -c 'import sys, uuid; print(uuid.uuid5(uuid.NAMESPACE_URL, sys.argv[1]))' "$(sum "$1")")"
	says "date $(date -u -d "@$epoch" +%Y-%m-%dT%H:%M:%SZ)"
	says "main $main $version SHA-256:$(sum "$program")"
	says "tool cmake $("$cmake" --version | sed -n '1s/^cmake version //p')"
	for claim in author supplier; do
		says "$claim $maintainer"
		grep "^$claim " "$tmp/said" | grep -vxF "$claim $maintainer" | sed "s/^/FAIL: $b: not the Maintainer: /" | grep . && failed=1
	done

	# Each Debian package, as dpkg has it, with the licence table's licence.
	grep '^component \|^build ' "$tmp/said" | while read -r kind name v arch of shipped licence; do
		have="$(installed "$name" Version) $(installed "$name" Architecture)"
		[ "$have" = "$v $arch" ] || echo "FAIL: $b: $name $v for $arch, and dpkg has $have"
		[ "$of" = "$distro" ] || echo "FAIL: $b: $name of $of, not $distro"
		case $kind/$shipped in
		build/-) continue ;;
		component/true | component/false) ;;
		*) echo "FAIL: $b: $name: $kind, shipped $shipped" ;;
		esac
		want=$(awk -v name="$name" '$1 == name { sub(/^[^ ]+ [^ ]+ /, ""); print }' "$tmp/licences")
		[ "$licence" = "$want" ] || echo "FAIL: $b: $name: licence $licence, and the licence table says ${want:-none}"
	done | grep . && failed=1
	# What the program holds and loads, and nothing else: the packages
	# that own the start files that the compiler finds, shipped; what it
	# imports: in the ZIP, as parts of Windows; in the .deb, the packages
	# of the libraries that the compiler finds, not shipped.
	# runtime FILE SHIPPED: the package that owns FILE, as the bill names it.
	runtime() {
		owner=$(owners "$("$compiler" -print-file-name="$1")")
		[ -n "$owner" ] || fail "dpkg knows no package of the compiler's $1"
		echo "component ${owner%:*} $(version "$owner") $2"
	}
	imports "$objdump" "$program" >"$tmp/imports" || exit 1
	{
		for file in $starts; do
			runtime "$file" true
		done
		grep -v ' ' "$tmp/imports" | case $package in
		*.zip)
			echo "part - operating-system Windows required false"
			sed 's/^/part Windows library /; s/$/ required false/'
			;;
		*.deb) while read -r library; do runtime "$library" false; done ;;
		esac
	} | sort -u >"$tmp/holds"
	awk '$1 == "component" { print $1, $2, $3, $6 } $1 == "part"' "$tmp/said" | sort | diff -u "$tmp/holds" - >"$tmp/diff" ||
		{ fail "$b: not what the program holds and loads (-: as dpkg, the compiler and objdump say; +: as it says):" &&
			sed -n '3,$p' "$tmp/diff"; }

	[ "$failed" -eq 0 ] && echo "$b: valid CycloneDX 1.6; every claim as the package, dpkg, objdump and debian/control say"
	exit $failed
)

found=
for path in "$dir"/*.zip "$dir"/*.deb; do
	[ -f "$path" ] || continue
	found=yes
	check "$path" || failed=1
done
[ -n "$found" ] || fail "no package, .zip or .deb, in $dir"
for bom in "$dir"/*.cdx.json; do
	[ ! -f "$bom" ] || [ -f "${bom%.cdx.json}.zip" ] || [ -f "${bom%.cdx.json}.deb" ] ||
		fail "no package beside the software bill ${bom##*/}"
done
exit $failed
