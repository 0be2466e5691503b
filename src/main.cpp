// SPDX-License-Identifier: MIT
//
// fib-report: prints the first twenty Fibonacci terms under a Chinese header.
//
// The report is fixed; the program reads no arguments, environment or input.
// Each text goes out in one printf call, so the C library alone does the
// buffering and, on Windows, the text-mode LF -> CR LF translation.

// The C headers, not <cstdio> and its kin: on Windows every libstdc++ header
// turns __USE_MINGW_ANSI_STDIO on, which links MinGW's own printf into the
// .exe instead of calling msvcrt.dll's. The build sets the macro to 0 there.
#include <errno.h>
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#endif

#if defined(__MINGW32__) && __USE_MINGW_ANSI_STDIO
#error "printf must be msvcrt.dll's: build with __USE_MINGW_ANSI_STDIO=0"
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
	// msvcrt reports a write into a pipe whose reader has gone
	// (ERROR_NO_DATA) as EINVAL. Ask whether stdout is a pipe while its
	// handle is still open.
	HANDLE out = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
	bool to_pipe = GetFileType(out) == FILE_TYPE_PIPE;
#endif
	errno = 0;
	if (fclose(stdout) != 0) {
		failed = true;
		if (errno != 0)
			reason = errno;
	}
	if (!failed)
		return 0;
#ifdef _WIN32
	if (reason == EINVAL && to_pipe)
		reason = EPIPE;
#endif
	if (reason != 0)
		fprintf(stderr, "fib-report: write error: %s\n", strerror(reason));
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
