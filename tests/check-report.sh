#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: the fib-report authors
#
# Runs fib-report as a user would, under one condition, and checks what it
# does against a hand-written expectation. COMMAND runs the program, an
# emulator and its settings first if any (env WINEPREFIX=... wine
# fib-report.exe). EXPECTED is the report, byte for byte as it must reach
# standard output; where it has CR LF line ends, so must the diagnostic.
# A report condition expects EXPECTED, an empty standard error and status
# 0; a write-error one, status 1 and the one diagnostic line. --list prints
# the conditions of a platform, each with its test's labels, for
# tests/CMakeLists.txt.

# Each condition runs everywhere unless a platform follows its name; labels
# may follow that. Wine hands the Windows program the same closed, empty or
# redirected streams, and maps the write errors of a closed, read-only or
# full stdout to the C runtime's EBADF and ENOSPC, and that of a hung-up
# terminal to ERROR_NOT_READY, which the program reports as EIO, as Linux
# does.
#
# Only Linux can set up for the program itself a close that fails (strace
# injects it: label traced), one that fails with no errno (a preloaded
# fclose: label preloaded), alone or after a failed write, and a pipe whose
# reader has gone: under wine, strace and the preload would reach wine, not
# the program. The sanitizer preset leaves both labels out: LeakSanitizer
# cannot run under ptrace, and AddressSanitizer must be the first library
# loaded.
#
# The handle-* conditions are Windows': run-with-handles, built with the
# same cross compiler, starts the program through CreateProcess with the
# handle that its last argument names. (A Unix stdout closed before wine
# starts is a handle of wine's own by the time the program writes:
# handle-none is the Windows case.)
conditions='
no-args
several-args
empty-env
other-locale
stdin-closed
stdin-empty
stdin-file
stdout-pipe
stdout-closed
stdout-read-only
stdout-full
stdout-hung-up-tty
stdout-close-error          linux traced
close-no-errno              linux preloaded
write-error-close-no-errno  linux preloaded
stdout-broken-pipe          linux
stdout-broken-pipe-ignored  linux
handle-none                 windows
handle-broken-pipe          windows
handle-read-only            windows
handle-pipe                 windows
handle-pipe-disconnected    windows
handle-pipe-listening       windows
'

usage="CONDITION EXPECTED COMMAND [ARG...] | --list linux|windows"
. "$(dirname "$0")/lib.sh"
if [ "${1:-}" = --list ] && [ $# -eq 2 ]; then
	case $2 in linux | windows) ;; *) usage ;; esac
	# A row of another platform, misspelt, would run nowhere.
	printf '%s\n' "$conditions" | while read -r name platform labels; do
		case ${platform:-all} in
		all) echo "$name" ;;
		"$2") echo "$name $labels" ;;
		linux | windows) ;;
		*)
			echo "check-report.sh: $name: no such platform as $platform" >&2
			exit 2 ;;
		esac
	done || exit 2
	exit 0
fi
[ $# -ge 3 ] || usage
condition=$1 expected=$2
shift 2
case $expected in
/*) ;;
*) expected=$PWD/$expected ;; # the rows run in a folder of their own
esac

case $condition in
stdout-full | write-error-close-no-errno)
	[ -c /dev/full ] || skip "/dev/full is missing" ;;
stdout-close-error)
	need strace ;;
stdout-hung-up-tty)
	need perl perl-base
	[ -c /dev/ptmx ] || skip "/dev/ptmx is missing" ;;
esac

out=$tmp/stdout
err=$tmp/stderr

# env(1) takes any word with "=" in it for an assignment, and LD_PRELOAD
# splits at spaces: the program, and the library, are reached through links
# in a folder of the script's own, whatever their own paths hold.
case $1 in
*/*)
	ln -s "$1" "$tmp/program" || exit 2
	shift
	set -- ./program "$@"
	cd "$tmp" || exit 2 ;;
esac
case $condition in
*close-no-errno)
	[ -f "${FCLOSE_NO_ERRNO:-}" ] || {
		echo "check-report.sh: FCLOSE_NO_ERRNO names no library" >&2
		exit 2
	}
	ln -s "$FCLOSE_NO_ERRNO" "$tmp/fclose-no-errno.so" || exit 2 ;;
esac

# reader_gone COMMAND...: runs COMMAND with its standard output a pipe whose
# reader has already gone, and returns its status.
reader_gone() {
	mkfifo "$tmp/gone" || exit 2
	{ read -r _ <"$tmp/gone"; "$@"; echo $? >"$tmp/status"; } |
		{ exec <&-; echo >"$tmp/gone"; }
	return "$(cat "$tmp/status")"
}

# Each row changes one thing a user may do differently. Everything else is
# as in no-args: no arguments, the caller's environment (its locale too)
# and standard input, standard output to a file; the group's redirections
# capture both streams.
# A row expects the report, unless it names the diagnostic (the text after
# "fib-report: ") or the signal that must end the program.
diagnostic=
signal=
unknown=
caller_locale
# shellcheck disable=SC2094 # strace -P below names the file, never reads it
{
	case $condition in
	no-args)       "$@" ;;
	several-args)  "$@" '' -h --help --version -- - /? 'two words' ;;
	empty-env)     env -i "$@" ;;
	other-locale)  LC_ALL=C.UTF-8 LANG=C.UTF-8 "$@" ;;
	stdin-closed)  "$@" <&- ;;
	stdin-empty)   "$@" </dev/null ;;
	stdin-file)    "$@" <"$expected" ;;
	stdout-pipe)   { "$@"; echo $? >"$tmp/status"; } | cat
	               (exit "$(cat "$tmp/status")") ;;
	stdout-closed) diagnostic="write error: Bad file descriptor"; "$@" >&- ;;
	stdout-read-only)
	               diagnostic="write error: Bad file descriptor"; "$@" 1<"$expected" ;;
	stdout-full)   diagnostic="write error: No space left on device"; "$@" >/dev/full ;;
	# Every write succeeds and the close of the file fails, as on a file
	# system that reports a lost write only at close.
	stdout-close-error)
	               diagnostic="write error: Input/output error"
	               strace -o /dev/null -P "$out" -e trace=close \
	                      -e inject=close:error=EIO "$@" ;;
	# The close fails and leaves no reason in errno: the line has none,
	# unless a write failed before, whose reason it then gives.
	close-no-errno)
	               diagnostic="write error"
	               LD_PRELOAD=./fclose-no-errno.so "$@" ;;
	write-error-close-no-errno)
	               diagnostic="write error: No space left on device"
	               FCLOSE_NO_ERRNO_UNBUFFERED=1 \
	               LD_PRELOAD=./fclose-no-errno.so "$@" >/dev/full ;;
	# The reader of the pipe is gone before the program writes: the default
	# action of SIGPIPE ends it, as it does cat or yes; with the signal
	# ignored, as a caller may leave it, the failed write is reported.
	stdout-broken-pipe)
	               signal=PIPE
	               reader_gone env --default-signal=PIPE "$@" ;;
	stdout-broken-pipe-ignored)
	               diagnostic="write error: Broken pipe"
	               reader_gone env --ignore-signal=PIPE "$@" ;;
	# The other end of the terminal has hung up before the program writes,
	# as when the line of a terminal drops.
	stdout-hung-up-tty)
	               diagnostic="write error: Input/output error"
	               perl "$here/run-on-hung-up-tty.pl" "$@" ;;
	handle-none)   diagnostic="write error: Bad file descriptor"; "$@" none ;;
	handle-broken-pipe)
	               diagnostic="write error: Broken pipe"; "$@" broken-pipe ;;
	handle-pipe-disconnected)
	               diagnostic="write error: Broken pipe"; "$@" pipe-disconnected ;;
	# ERROR_PIPE_LISTENING has no POSIX name: the line gives Windows' own
	# text, here wine's English one.
	handle-pipe-listening)
	               diagnostic="write error: Pipe listening."
	               LC_ALL=C "$@" pipe-listening ;;
	handle-read-only)
	               diagnostic="write error: Bad file descriptor"; "$@" read-only ;;
	handle-pipe)   "$@" pipe ;;
	*)             unknown=1 ;;
	esac
} >"$out" 2>"$err"
status=$?
export LC_ALL=C
if [ -n "$unknown" ]; then
	echo "check-report.sh: unknown condition: $condition" >&2
	exit 2
fi

empty_stderr() {
	if [ -s "$err" ]; then
		fail "($condition) standard error is not empty:"
		cat "$err"
	fi
}

if [ -n "$signal" ]; then
	if [ "$status" -le 128 ] || [ "$(kill -l "$status")" != "$signal" ]; then
		fail "($condition) exit status $status, expected an end by SIG$signal"
	fi
	empty_stderr
elif [ -z "$diagnostic" ]; then
	[ "$status" -eq 0 ] || fail "($condition) exit status $status, expected 0"
	if ! cmp "$expected" "$out"; then
		fail "($condition) standard output differs from $expected"
		echo "--- expected"; od -An -c "$expected"
		echo "--- actual"; od -An -c "$out"
	fi
	empty_stderr
else
	[ "$status" -eq 1 ] || fail "($condition) exit status $status, expected 1"
	eol='\n'
	grep -q "$(printf '\r')" "$expected" && eol='\r\n'
	printf "fib-report: %s$eol" "$diagnostic" >"$tmp/diagnostic"
	if ! cmp -s "$tmp/diagnostic" "$err"; then
		fail "($condition) standard error is not the one diagnostic line"
		echo "--- expected"; od -An -c "$tmp/diagnostic"
		echo "--- actual"; od -An -c "$err"
	fi
fi
exit $failed
