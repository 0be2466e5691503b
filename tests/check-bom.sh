#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks the software bill, NAME.cdx.json, beside each package NAME.zip or
# NAME.deb in DIR: package.make's ZIP, or the release's two. CycloneDX's
# strict 1.6 validator must pass it, where Debian has it (from 13 on), and
# each licence be an SPDX expression. Then every claim must be what another
# source says (sha256sum, dpkg, objdump, CMake, debian/control's
# Maintainer, the licence table, git): it lists what the program holds and
# loads, and no other component or part, each with its supplier and its
# entry in the dependency graph, and names no path, host or user. With
# SOURCE, the tree that the package was built from, it says whether that
# tree differs from its commit, as git says.

usage="CMAKE TABLE DIR EPOCH [SOURCE]"
. "$(dirname "$0")/lib.sh"
[ $# -eq 4 ] || [ $# -eq 5 ] || usage
cmake=$1 table=$2 dir=$(cd "$3" && pwd) epoch=$4 source=${5-} || exit 1
need python3
validator=yes
python3 -c 'import cyclonedx.validation.json, jsonschema' 2>/dev/null ||
	validator="no (CycloneDX's validator needs python3-cyclonedx-lib and python3-jsonschema)"
echo "CycloneDX's validator: $validator"
distro=debian-$(os_release VERSION_ID)
[ "$distro" != debian- ] || distro=debian-$(os_release VERSION_CODENAME) # testing and unstable
maintainer=$(sed -n 's/^Maintainer: //p' "$here/../debian/control")
licences "$table" >"$tmp/licences" || exit 1
state=
if [ -n "$source" ] && [ -e "$source/.git" ]; then
	if changed=$(git -C "$source" status --porcelain --untracked-files=no 2>/dev/null); then
		changed=$(printf '%s\n' "$changed" | cut -c 4- | paste -s -d , | sed 's/,/, /g')
		state=${changed:+modified: $changed}
	else
		state="unknown: git status failed"
	fi
	echo "the tree that was packaged: ${state:-its commit}"
fi

# check PACKAGE: checks the bill beside PACKAGE, in a shell of its own.
check() (
	package=${1##*/}
	top=${package%.*}
	bom=$dir/$top.cdx.json
	b=${bom##*/}
	[ -f "$bom" ] || { fail "no software bill $b beside $package"; exit 1; }
	# What differs between the kinds: the name, version and URL of the
	# package, its compiler's target, the start files that the link puts in
	# (as the link map names them), and where the program is.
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
		main="deb fib-report fib-report $version arch=$arch&distro=$distro"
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
	python3 - "$bom" "$validator" >"$tmp/said" <<'EOF'
import getpass, json, socket, sys
from urllib.parse import unquote

text = open(sys.argv[1], encoding="utf-8").read()
if sys.argv[2] == "yes":
    from cyclonedx.schema import SchemaVersion
    from cyclonedx.spdx import is_expression
    from cyclonedx.validation.json import JsonStrictValidator
    error = JsonStrictValidator(SchemaVersion.V1_6).validate_str(text)
    if error is not None:
        print("invalid:", error)
        sys.exit(1)
else:
    def is_expression(expression):
        return True
bom = json.loads(text)
meta, refs, graph = bom["metadata"], set(), {}


def purl_of(text):
    """type, namespace, name, version and qualifiers of a package URL"""
    scheme, _, rest = text.partition(":")
    rest, _, qualifiers = rest.partition("?")
    path, _, version = rest.rpartition("@")
    kind, *namespace, name = path.split("/")
    if scheme != "pkg" or not version:
        print("bad package URL:", text)
    pairs = dict(pair.split("=", 1) for pair in qualifiers.split("&") if pair)
    return kind, "/".join(namespace) or "-", unquote(name), unquote(version), pairs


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
        supplier = item.get("supplier", {}).get("name", "none")
        if "purl" in item:
            kind_, namespace, name, version, qualifiers = purl_of(item["purl"])
            if (kind_, namespace, name, version) != ("deb", "debian", item["name"], item["version"]):
                print("bad package URL, of another package:", item["purl"])
            print(kind, name, version, qualifiers.get("arch"), qualifiers.get("distro"),
                  shipped, ",".join(licences) or "-", supplier)
        else:
            print("part", within, item["type"], item["name"], item.get("scope"), shipped, supplier)
        components(kind, item.get("components", []), item["name"])


main = meta["component"]
kind, namespace, name, version, qualifiers = purl_of(main.get("purl", "pkg:generic/none@-"))
print("serial", bom["serialNumber"])
print("date", meta["timestamp"])
for who in meta.get("authors", []):
    print("author", entity(who, who.get("email")))
for who in meta.get("supplier"), main.get("supplier"):
    print("supplier", entity(who or {}, ([c.get("email") for c in (who or {}).get("contact", [])] or [None])[0]))
for tool in meta.get("tools", {}).get("components", []):
    print("tool", tool["name"], tool.get("version"))
print("main", kind, namespace, name, version,
      "&".join("%s=%s" % pair for pair in sorted(qualifiers.items())) or "-", main.get("version"),
      " ".join(h["alg"] + ":" + h["content"] for h in main["hashes"]))
print("source", {p["name"]: p["value"] for p in main.get("properties", [])}.get("fib-report:source", "-"))
components("component", bom["components"], "-")
for formula in bom["formulation"]:
    components("build", formula["components"], "-")
for entry in bom["dependencies"]:
    if entry["ref"] in graph:
        print("bad dependency graph, two entries of", entry["ref"])
    graph[entry["ref"]] = entry.get("dependsOn")
    for ref in [entry["ref"]] + entry.get("dependsOn", []):
        if ref not in refs | {main["bom-ref"]}:
            print("bad reference, to no component:", ref)
for ref in sorted(refs - set(graph)):
    print("bad dependency graph, no entry of", ref)
for ref, on in sorted(graph.items()):
    if on is None:
        print("bad dependency graph, no dependsOn in the entry of", ref)
    elif ref != main["bom-ref"] and on:
        print("bad dependency graph, %s depends on %s" % (ref, on))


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
	grep '^component \|^build ' "$tmp/said" | while read -r kind name v arch of shipped rest; do
		licence=${rest% *} supplier=${rest##* }
		[ "$supplier" = Debian ] || echo "FAIL: $b: $name: supplied by $supplier, not Debian"
		have="$(installed "$name" Version) $(installed "$name" Architecture)"
		[ "$have" = "$v $arch" ] || echo "FAIL: $b: $name $v for $arch, and dpkg has $have"
		[ "$of" = "$distro" ] || echo "FAIL: $b: $name of $of, not $distro"
		case $kind/$shipped in
		build/-) continue ;;
		component/true | component/false) ;;
		*) echo "FAIL: $b: $name: $kind, shipped $shipped" ;;
		esac
		want=$(licence_of "$table" "$name" | cut -d ' ' -f 3-)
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
			echo "part - operating-system Windows required false Microsoft"
			sed 's/^/part Windows library /; s/$/ required false Microsoft/'
			;;
		*.deb) while read -r library; do runtime "$library" false; done ;;
		esac
	} | sort -u >"$tmp/holds"
	awk '$1 == "component" { print $1, $2, $3, $6 } $1 == "part"' "$tmp/said" | sort | diff -u "$tmp/holds" - >"$tmp/diff" ||
		{ fail "$b: not what the program holds and loads (-: as dpkg, the compiler and objdump say; +: as it says):" &&
			sed -n '3,$p' "$tmp/diff"; }

	# The tools: the compiler's package and CMake's, as dpkg has them.
	for tool in "$(command -v "$compiler")" "$(command -v "$cmake")"; do
		owner=$(owners "$tool")
		grep -q "^build ${owner%:*} $(version "$owner") " "$tmp/said" ||
			fail "$b: its formulation does not name ${owner:-the package of $tool}, whose $tool built it"
	done
	[ -z "$source" ] || says "source ${state:--}"

	[ "$failed" -eq 0 ] && echo "$b: every claim as the package, dpkg, objdump, git and debian/control say; CycloneDX's validator: ${validator%% *}"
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
