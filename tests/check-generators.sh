#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Checks that the generator changes nothing that the build gives: builds
# SOURCE with Unix Makefiles for every build type, with Ninja for TYPE and
# with Ninja Multi-Config for every type at once, packages each, and
# compares the packages byte for byte, and the bills but for their build
# tool, with the Makefiles build's.
#
# CMAKE_ARGUMENTs configure every build (the toolchain, compiler and flags
# of the build under test).

usage="SOURCE TYPE CMAKE_ARGUMENT..."
. "$(dirname "$0")/lib.sh"
[ $# -ge 2 ] || usage
source=$1 type=$2
shift 2
need ninja ninja-build
unset SOURCE_DATE_EPOCH # the packages are dated as debian/changelog dates them
# An empty setting is no setting: CMake takes -DCMAKE_PROJECT_INCLUDE= for a file.
for argument; do
	shift
	case $argument in -D*=) ;; *) set -- "$@" "$argument" ;; esac
done
types="Debug Release RelWithDebInfo MinSizeRel"

# build NAME GENERATOR TYPES CMAKE_ARGUMENT...: configures $tmp/NAME with
# GENERATOR, builds and packages each of TYPES into $tmp/NAME/out-TYPE,
# the bill there but for the lines of the build tool (make, ninja-build),
# which the formulation names.
build() {
	dir=$tmp/$1 generator=$2 configs=$3
	shift 3
	case $generator in
	*Multi-Config) set -- "$@" "-DCMAKE_CONFIGURATION_TYPES=$(echo "$configs" | tr ' ' ';')" ;;
	*) set -- "$@" "-DCMAKE_BUILD_TYPE=$configs" ;;
	esac
	cmake -S "$source" -B "$dir" -G "$generator" -DBUILD_TESTING=OFF "$@" >"$dir.log" 2>&1 || return 1
	for config in $configs; do
		cmake --build "$dir" --config "$config" >>"$dir.log" 2>&1 &&
			cpack --config "$dir/CPackConfig.cmake" -C "$config" -B "$dir/out-$config" >>"$dir.log" 2>&1 || return 1
		for bill in "$dir/out-$config"/*.cdx.json; do
			grep -q -e '/make@' -e '/ninja-build@' "$bill" &&
				grep -v -e '/make@' -e '/ninja-build@' "$bill" >"$bill.new" && mv "$bill.new" "$bill" || return 1
		done
		rm -rf "$dir/out-$config/_CPack_Packages"
	done
}
# same ONE TWO: TWO holds the same files as ONE, byte for byte.
same() {
	[ "$(cd "$1" && ls)" = "$(cd "$2" && ls)" ] || fail "${2#"$tmp/"} holds $(cd "$2" && ls), not $(cd "$1" && ls)"
	for file in "$1"/*; do
		if cmp -s "$file" "$2/${file##*/}"; then
			echo "same: ${2#"$tmp/"}/${file##*/}"
		else
			fail "${2#"$tmp/"}/${file##*/} differs from the Makefiles build's"
			diff "$file" "$2/${file##*/}" | head -n 20
		fi
	done
}

for config in $types; do
	build "make-$config" "Unix Makefiles" "$config" "$@" || { cat "$dir.log"; fail "the Makefiles $config build failed"; }
done
build ninja Ninja "$type" "$@" || { cat "$dir.log"; fail "the Ninja build failed"; }
build multi "Ninja Multi-Config" "$types" "$@" || { cat "$dir.log"; fail "the Ninja Multi-Config build failed"; }
[ "$failed" -eq 0 ] || exit 1
same "$tmp/make-$type/out-$type" "$tmp/ninja/out-$type"
for config in $types; do
	same "$tmp/make-$config/out-$config" "$tmp/multi/out-$config"
done
exit $failed
