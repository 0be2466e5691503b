#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Runs every example of the man page's EXAMPLES section as a reader types
# it, with the built fib-report first on the PATH, and checks that it does
# what the page says. Each .EX/.EE block there is one example; the table
# below holds the hand-written result of each. A block that the table does
# not know, or a row of the table that the page no longer shows, fails.
# Each example runs under sh, and under bash too, the usual login shell.

usage="MAN_PAGE_SOURCE PROGRAM EXPECTED"
. "$(dirname "$0")/lib.sh"
[ $# -eq 3 ] || usage
page=$1 program=$2 expected=$3

mkdir "$tmp/bin" "$tmp/examples" || exit 2
ln -s "$program" "$tmp/bin/fib-report" || exit 2

# The blocks of EXAMPLES, one file each, as the page holds them. A roff
# escape would make the page show something else than the source: none is
# allowed, so that what runs is what the reader sees.
awk -v dir="$tmp/examples" '
	/^\.SH/ { in_examples = ($0 ~ /^\.SH +"?EXAMPLES"?$/); next }
	in_examples && /^\.EX/ { n++; file = sprintf("%s/%02d", dir, n); next }
	in_examples && /^\.EE/ { file = ""; next }
	file != "" { print > file }
' "$page" || exit 2
[ -n "$(ls "$tmp/examples")" ] || { fail "no example found in the EXAMPLES section of $page"; exit 1; }

# The header of the report in UTF-8, as iconv must turn it out, written by
# hand; the table lines are ASCII, the same in both encodings.
header='斐波那契数列的前二十项分别为：'

# The table: what each example must do, then its text exactly as the page
# shows it. check_result NAME compares one run, in $run, with row NAME.
fail() {
	echo "FAIL ($shell): $example_text"
	echo "  $*"
	failed=1
}
check_result() {
	case $1 in
	iconv)
		{ printf '%s\n' "$header"; tail -n +2 "$expected"; } >"$tmp/wanted"
		cmp -s "$tmp/wanted" "$run/stdout" || fail "standard output is not the report in UTF-8"
		[ ! -s "$run/stderr" ] || fail "standard error is not empty"
		[ "$status" -eq 0 ] || fail "exit status $status, expected 0" ;;
	file)
		# The 286 bytes of the report, in GBK, in the file and nowhere else.
		cmp -s "$expected" "$run/report.txt" || fail "report.txt is not the report"
		[ ! -s "$run/stdout" ] || fail "standard output is not empty"
		[ ! -s "$run/stderr" ] || fail "standard error is not empty"
		[ "$status" -eq 0 ] || fail "exit status $status, expected 0" ;;
	broken_pipe)
		printf 'fib-report: write error: Broken pipe\nstatus 1\n' >"$tmp/wanted"
		cmp -s "$tmp/wanted" "$run/stderr" || fail "standard error is not the diagnostic, then \"status 1\""
		[ ! -s "$run/stdout" ] || fail "standard output is not empty"
		[ "$status" -eq 0 ] || fail "exit status $status, expected that of true, 0" ;;
	*) fail "no check of the result of $1" ;;
	esac
}
rows="iconv file broken_pipe"
row_text() {
	case $1 in
	iconv) echo 'fib-report | iconv -f GBK -t UTF-8' ;;
	file) echo 'fib-report > report.txt' ;;
	broken_pipe) cat <<-'EOF'
		(trap '' PIPE; while echo; do :; done 2>/dev/null
		 fib-report; echo "status $?" >&2) | true
		EOF
		;;
	esac
}

shells='sh'
command -v bash >/dev/null 2>&1 && shells="sh bash"
seen=
count=0
for file in "$tmp/examples"/*; do
	count=$((count + 1))
	example_text=$(cat "$file")
	shell=page
	if grep -q '[\]' "$file"; then
		fail "the example holds a roff escape"
		continue
	fi
	name=
	for candidate in $rows; do
		[ "$example_text" = "$(row_text "$candidate")" ] && name=$candidate
	done
	if [ -z "$name" ]; then
		fail "no expected result for this example"
		continue
	fi
	seen="$seen $name"
	for shell in $shells; do
		run=$tmp/run-$shell-$name
		mkdir "$run" || exit 2
		(cd "$run" && PATH=$tmp/bin:$PATH "$shell" -c "$example_text" >stdout 2>stderr)
		status=$?
		check_result "$name"
	done
done
shell=page
for name in $rows; do
	case " $seen " in
	*" $name "*) ;;
	*) example_text=$(row_text "$name"); fail "the page no longer shows this example" ;;
	esac
done
[ "$failed" -ne 0 ] || echo "all $count examples as the page says, under: $shells"
exit $failed
