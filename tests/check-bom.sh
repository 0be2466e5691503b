#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks the software bill beside the package that package.make made. The
# strict CycloneDX 1.6 validator of the CycloneDX Python library must pass
# it, and each licence must be an SPDX expression. Then it must say what
# other sources say: the SHA-256 of the program as unpacked (sha256sum);
# each Debian package that owns a file linked into the program, or one of
# the tools that built it, at the version and architecture that dpkg-query
# gives, with its package URL as Python's urllib encodes it and its licence
# in the licence table; each library that the program's import table names
# (objdump -p), with the package of the link's file of that name; its date,
# the package's; its serial number, the UUID of the package's SHA-256 as
# Python's uuid makes it. It names no path, host or user.
#
# usage: check-bom.sh CMAKE OBJDUMP PROVENANCE TABLE PACKAGE_DIR EPOCH

usage="CMAKE OBJDUMP PROVENANCE TABLE PACKAGE_DIR EPOCH"
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
[ $# -eq 6 ] || usage
cmake=$1 objdump=$2 provenance=$3 table=$4 dir=$5 epoch=$6

package=$(packaged "$dir") || exit 1
top=${package%.zip}
bom=$dir/$top.cdx.json
b=${bom##*/}
[ -f "$bom" ] || { fail "no software bill $b beside $package"; exit 1; }
unpack "$dir/$package" "$tmp/unpacked" || exit 1
program=$(find "$tmp/unpacked" -type f \( -name fib-report -o -name fib-report.exe \))
[ -f "$program" ] || { fail "no program in $package"; exit 1; }

# What the bill says, a claim a line, once the validator has passed it.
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


def fields(item, *keys):
    return "|".join(str(item.get(key, "-")) for key in keys)


def licence(item):
    expressions = [choice.get("expression", "?") for choice in item.get("licenses", [])]
    for expression in expressions:
        if not is_expression(expression):
            print("not an SPDX expression:", expression)
    return ",".join(expressions) or "-"


def component(kind, item, *keys):
    if "purl" in item:
        purl = PackageURL.from_string(item["purl"])
        if (purl.type, purl.namespace, purl.name, purl.version) != ("deb", "debian", item["name"], item["version"]):
            print("a package URL of another package:", item["purl"])
    shipped = {p["name"]: p["value"] for p in item.get("properties", [])}.get("fib-report:shipped", "-")
    print(kind, fields(item, *keys), licence(item), shipped)


main = bom["metadata"]["component"]
print("serial", bom["serialNumber"])
print("date", bom["metadata"]["timestamp"])
print("main", fields(main, "type", "bom-ref", "name", "version"), licence(main),
      " ".join(h["alg"] + ":" + h["content"] for h in main["hashes"]))
for item in bom["components"]:
    component("component", item, "type", "bom-ref", "name", "version", "purl", "scope")
for formula in bom["formulation"]:
    for item in formula["components"]:
        component("build", item, "type", "name", "version", "purl")
for entry in bom["dependencies"]:
    for ref in entry.get("dependsOn", []):
        print("depends", entry["ref"], ref)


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
        print("a path, host or user:", value)
EOF
case $? in
0) ;;
77) skip "the CycloneDX validator needs jsonschema (apt-get install python3-jsonschema)" ;;
*) cat "$tmp/said"; fail "$b: the validator or the library refuses it"; exit 1 ;;
esac

# What the package, dpkg, objdump and the licence table say.
sum() {
	sha256sum <"$1" | cut -d ' ' -f 1
}
distro=debian-$(sed -n 's/^VERSION_ID="\{0,1\}\([0-9]*\)"\{0,1\}$/\1/p' /etc/os-release)
# purl NAME VERSION ARCH: the Debian package's URL, all but letters, digits
# and "-._~" of its name and version percent-encoded.
purl() {
	python3 -c 'import sys, urllib.parse as u; n, v, a, d = sys.argv[1:]
print("pkg:deb/debian/%s@%s?arch=%s&distro=%s" % (u.quote(n, safe=""), u.quote(v, safe=""), a, d))' "$1" "$2" "$3" "$distro"
}
architecture() {
	dpkg-query --show --showformat='${binary:Package} ${Architecture}\n' "$1" 2>/dev/null |
		awk -v name="$1" -v full="$1:$(dpkg --print-architecture)" '$1 == name || $1 == full { print $2 }'
}
licence() {
	awk -v name="${1%:*}" '$1 == name { sub(/^[^ ]+ [^ ]+ /, ""); sub(/: .*/, ""); print }' "$table"
}
# needed NAME SHIPPED: the claims for the Debian package NAME that the
# program needs.
needed() {
	v=$(version "$1")
	ref=$(purl "${1%:*}" "$v" "$(architecture "$1")")
	echo "component library|$ref|${1%:*}|$v|$ref|required $(licence "$1") $2"
	echo "depends fib-report $ref"
}
# files ROLE: the files of the provenance's lines of ROLE.
files() {
	awk -v role="$1" '$1 == role { print $4 }' "$provenance" | sed 's/([^()]*)$//' | sort -u
}
version=${top#fib-report-}
version=${version%-*}
{
	echo "serial urn:uuid:$(python3 -c 'import sys, uuid; print(uuid.uuid5(uuid.NAMESPACE_URL, sys.argv[1]))' "$(sum "$dir/$package")")"
	echo "date $(date -u -d "@$epoch" +%Y-%m-%dT%H:%M:%SZ)"
	echo "main application|fib-report|fib-report|$version MIT SHA-256:$(sum "$program")"
	files linked | while read -r file; do owners "$file"; done | sort -u >"$tmp/linked"
	while read -r name; do needed "$name" true; done <"$tmp/linked"
	"$objdump" -p "$program" | sed -n -e 's/^ *NEEDED *//p' -e 's/^[[:space:]]*DLL Name: *//p' | sort -u |
		while read -r library; do
			file=$(files link | awk -v name="$library" '{ base = $0; sub(/.*\//, "", base) } base == name' | head -n 1)
			if [ -n "$file" ]; then
				owners "$file" | grep -vxFf "$tmp/linked" | while read -r name; do needed "$name" false; done
			else
				echo "component library|$library|$library|-|-|required - false"
				echo "depends fib-report $library"
			fi
		done
	for role in cmake tool; do files $role; done | while read -r file; do owners "$file"; done | sort -u |
		while read -r name; do
			echo "build application|${name%:*}|$(version "$name")|$(purl "${name%:*}" "$(version "$name")" "$(architecture "$name")") - -"
		done
} | sort -u >"$tmp/expected"
sort "$tmp/said" >"$tmp/said.sorted"
if ! diff -u "$tmp/expected" "$tmp/said.sorted" >"$tmp/diff"; then
	fail "$b does not say what the package, dpkg, objdump and the licence table say (-, +: what it says):"
	sed -n '3,$p' "$tmp/diff"
fi

[ "$failed" -eq 0 ] && echo "$b: valid CycloneDX 1.6; every claim as the package, dpkg and objdump say"
exit $failed
