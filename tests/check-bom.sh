#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks the software bill beside the package that package.make made. The
# strict CycloneDX 1.6 validator of the CycloneDX Python library must pass
# it, and each licence must be an SPDX expression. Then it must say what
# other sources say: the SHA-256 of the program as unpacked (sha256sum);
# the packages that dpkg says own the start files and C library that the
# compiler names, shipped, at their installed versions; each Debian
# package at the version and architecture that dpkg-query gives, with the
# licence of the licence table; each library that the import table names
# (objdump -p) as a part of Windows, not shipped, and no other part; its
# supplier and author, debian/control's Maintainer; CMake, at its version,
# among the tools that wrote it; the package URL of the package's version;
# its date, the package's; its serial number, the UUID of the package's
# SHA-256 as Python's uuid makes it. It names no path, host or user.
#
# usage: check-bom.sh CMAKE OBJDUMP COMPILER TABLE PACKAGE_DIR EPOCH

usage="CMAKE OBJDUMP COMPILER TABLE PACKAGE_DIR EPOCH"
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
[ $# -eq 6 ] || usage
cmake=$1 objdump=$2 compiler=$3 table=$4 dir=$5 epoch=$6

package=$(packaged "$dir") || exit 1
top=${package%.zip}
bom=$dir/$top.cdx.json
b=${bom##*/}
[ -f "$bom" ] || { fail "no software bill $b beside $package"; exit 1; }
unpack "$dir/$package" "$tmp/unpacked" || exit 1
program=$(find "$tmp/unpacked" -type f -name fib-report.exe)
[ -f "$program" ] || { fail "no program in $package"; exit 1; }

# What the bill says, a claim a line, once the validator has passed it;
# "bad ..." for what is wrong in itself.
python3 - "$bom" >"$tmp/said" <<'EOF'
import getpass, json, socket, sys
try:
    import jsonschema  # noqa: F401, the validator's
except ImportError:
    sys.exit(77)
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
print("main", purl.type, purl.name, purl.version, main.get("version"),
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
77) skip "the CycloneDX validator needs jsonschema (apt-get install python3-jsonschema)" ;;
*) cat "$tmp/said"; fail "$b: the validator or the library refuses it"; exit 1 ;;
esac
sed -n "s|^bad |FAIL: $b: |p" "$tmp/said" | grep . && failed=1

# says CLAIM: the bill must make CLAIM, as it reads above.
says() {
	grep -qxF -- "$1" "$tmp/said" || fail "$b does not say \"$1\""
}
# The facts, from the package, dpkg, objdump, CMake, debian/control and the
# licence table.
sum() {
	sha256sum <"$1" | cut -d ' ' -f 1
}
version=${top#fib-report-}
version=${version%-*}
distro=debian-$(sed -n 's/^VERSION_ID="\{0,1\}\([0-9]*\)"\{0,1\}$/\1/p' /etc/os-release)
maintainer=$(sed -n 's/^Maintainer: //p' "$here/../debian/control")
licences "$table" >"$tmp/licences" || exit 1
says "serial urn:uuid:$(python3 -c 'import sys, uuid; print(uuid.uuid5(uuid.NAMESPACE_URL, sys.argv[1]))' "$(sum "$dir/$package")")"
says "date $(date -u -d "@$epoch" +%Y-%m-%dT%H:%M:%SZ)"
says "main generic fib-report $version $version SHA-256:$(sum "$program")"
says "tool cmake $("$cmake" --version | sed -n '1s/^cmake version //p')"
for claim in author supplier; do
	says "$claim $maintainer"
	grep "^$claim " "$tmp/said" | grep -vxF "$claim $maintainer" | sed "s/^/FAIL: $b: not the Maintainer: /" | grep . && failed=1
done

# The runtime, as the compiler finds its start files and C library.
for file in crt2.o crtbegin.o libmsvcrt.a; do
	owner=$(owners "$("$compiler" -print-file-name="$file")")
	[ -n "$owner" ] || fail "dpkg knows no package of the compiler's $file"
	grep -q "^component ${owner%:*} $(version "$owner") [^ ]* [^ ]* true " "$tmp/said" ||
		fail "$b does not name $owner $(version "$owner"), whose $file the program holds, as shipped"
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
# What the program loads: exactly its imports, as parts of Windows.
imports "$objdump" "$program" >"$tmp/imports" || exit 1
{
	echo "part - operating-system Windows required false"
	grep -v ' ' "$tmp/imports" | sed 's/^/part Windows library /; s/$/ required false/'
} | sort >"$tmp/parts"
grep '^part ' "$tmp/said" | sort | diff -u "$tmp/parts" - >"$tmp/diff" ||
	{ fail "$b: the parts of Windows are not the imports (-, +: what it says):" && sed -n '3,$p' "$tmp/diff"; }

[ "$failed" -eq 0 ] && echo "$b: valid CycloneDX 1.6; every claim as the package, dpkg, objdump and debian/control say"
exit $failed
