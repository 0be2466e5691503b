// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: the fib-report authors
//
// fclose-no-errno: a library that the tests preload into fib-report on
// Linux. Its fclose closes standard output as the C library does, then
// reports a failure without setting errno: errno is left as the caller had
// it, and the failure has no reason of its own. Every other stream is
// closed as usual. At start it leaves a stale errno behind, as a library
// call that succeeds may, so that only a caller that clears errno before
// the close sees none.
//
// With FCLOSE_NO_ERRNO_UNBUFFERED set, standard output is unbuffered from
// the start, so that a failed write is seen before the close. It exists
// for the tests only.

#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void start()
{
	if (getenv("FCLOSE_NO_ERRNO_UNBUFFERED") != nullptr)
		setvbuf(stdout, nullptr, _IONBF, 0);
	errno = EBUSY;
}

extern "C" int fclose(FILE *stream)
{
	using fclose_function = int (*)(FILE *);
	auto next = reinterpret_cast<fclose_function>(dlsym(RTLD_NEXT, "fclose"));
	if (next == nullptr)
		return EOF;
	if (stream != stdout)
		return next(stream);
	int caller_errno = errno;
	next(stream);
	errno = caller_errno;
	return EOF;
}
