// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: the fib-report authors
//
// fib-report: prints the first twenty Fibonacci terms under a Chinese header.
//
// The report is fixed; the program reads no arguments, environment or input.
// Each text goes out in one printf call, so the C library alone does the
// buffering and, on Windows, the text-mode LF -> CR LF translation.

// The C headers, not <cstdio> and its kin: on Windows every libstdc++ header
// turns __USE_MINGW_ANSI_STDIO on, which links MinGW's own printf into the
// .exe instead of calling msvcrt.dll's. The build sets the macro to 0 there.
// stdio.h picks its printf once, when it is first read, so the check comes
// right after it: a header that turns the macro on later (windows.h does,
// through the intrinsics of an SSE build and libstdc++'s stdlib.h) changes
// nothing.
#include <stdio.h>
#if defined(__MINGW32__) && __USE_MINGW_ANSI_STDIO
#error "printf must be msvcrt.dll's: build with __USE_MINGW_ANSI_STDIO=0"
#endif

#include <errno.h>
#include <inttypes.h>
#include <stdint.h>
#include <string.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <stdlib.h> // _doserrno
#include <windows.h>

// The reason for a failed call's errno and the Win32 error that msvcrt
// set beside it, or null if there is neither. msvcrt turns every Win32
// error missing from its table into EINVAL, and the device errors 19 to 36
// into EACCES: behind those two, the Win32 error is the reason, given as
// Linux would give it where POSIX has a name for it (msvcrt's table has
// ERROR_BROKEN_PIPE already), else in Windows' own words, put in text.
static const char *reason_text(int error, unsigned long win32_error, char *text, DWORD size)
{
	if (error == 0)
		return nullptr;
	if ((error != EINVAL && error != EACCES) || win32_error == 0)
		return strerror(error);
	switch (win32_error) {
	case ERROR_NO_DATA: // a pipe whose reader has gone
	case ERROR_PIPE_NOT_CONNECTED:
		return strerror(EPIPE);
	case ERROR_NOT_READY: // also a terminal that has hung up, under wine
	case ERROR_CRC:
	case ERROR_SEEK:
	case ERROR_SECTOR_NOT_FOUND:
	case ERROR_WRITE_FAULT:
	case ERROR_READ_FAULT:
	case ERROR_GEN_FAILURE:
	case ERROR_IO_DEVICE:
		return strerror(EIO);
	case ERROR_WRITE_PROTECT:
		return strerror(EROFS);
	case ERROR_HANDLE_DISK_FULL:
		return strerror(ENOSPC);
	case ERROR_INVALID_FUNCTION: // the catch-all is the right reason
	case ERROR_INVALID_PARAMETER:
	case ERROR_ACCESS_DENIED:
	case ERROR_SHARING_VIOLATION:
	case ERROR_LOCK_VIOLATION:
		return strerror(error);
	}
	DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
	                              nullptr, win32_error, 0, text, size, nullptr);
	while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n'))
		text[--length] = '\0';
	return length > 0 ? text : strerror(error);
}
#endif

// Closes standard output and reports a write that failed, on it or at the
// close, as one line on standard error; returns the exit status. Closing,
// not only flushing, matters: some file systems report a failed write only
// at close. The reason is that of the call that failed: the close, or else
// an earlier write.
static int close_stdout()
{
	bool failed = ferror(stdout) != 0;
	int reason = failed ? errno : 0;
#ifdef _WIN32
	// msvcrt sets _doserrno along with errno: the Win32 error behind it.
	unsigned long win32_reason = failed ? _doserrno : 0;
	_doserrno = 0;
#endif
	errno = 0;
	if (fclose(stdout) != 0) {
		failed = true;
		if (errno != 0) {
			reason = errno;
#ifdef _WIN32
			win32_reason = _doserrno;
#endif
		}
	}
	if (!failed)
		return 0;
#ifdef _WIN32
	char text[256];
	const char *why = reason_text(reason, win32_reason, text, sizeof text);
#else
	const char *why = reason != 0 ? strerror(reason) : nullptr;
#endif
	if (why != nullptr)
		fprintf(stderr, "fib-report: write error: %s\n", why);
	else
		fprintf(stderr, "fib-report: write error\n");
	return 1;
}

int main()
{
	// "斐波那契数列的前二十项分别为：" ("the first twenty terms of the
	// Fibonacci sequence are:") in GBK, code page 936, written unconverted:
	// it reads as Chinese wherever the terminal decodes GBK.
	printf("\xEC\xB3\xB2\xA8\xC4\xC7\xC6\xF5\xCA\xFD\xC1\xD0\xB5\xC4\xC7\xB0"
	       "\xB6\xFE\xCA\xAE\xCF\xEE\xB7\xD6\xB1\xF0\xCE\xAA\xA3\xBA\n");

	int32_t later = 1;
	int32_t earlier = later;
	for (int32_t pass = 1; pass <= 10; pass++) {
		// Two pairs make a 50-column line; the pairs abut, with no space.
		printf("%12" PRId32 " %12" PRId32, earlier, later);
		if (pass % 2 == 0)
			printf("\n");
		earlier = earlier + later;
		later = later + earlier; // uses the new earlier term
	}

	// A full disk or a closed stdout must not pass for a complete report.
	return close_stdout();
}
