// SPDX-License-Identifier: MIT
//
// fclose-no-errno: a library that the tests preload into fib-report on
// Linux. Its fclose closes standard output as the C library does, then
// reports a failure and leaves errno at 0: a failed close with no reason.
// Every other stream is closed as usual. With FCLOSE_NO_ERRNO_UNBUFFERED
// set, standard output is unbuffered from the start, so that a failed
// write is seen before the close. It exists for the tests only.

#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void unbuffer_stdout()
{
	if (getenv("FCLOSE_NO_ERRNO_UNBUFFERED") != nullptr)
		setvbuf(stdout, nullptr, _IONBF, 0);
}

extern "C" int fclose(FILE *stream)
{
	using fclose_function = int (*)(FILE *);
	auto next = reinterpret_cast<fclose_function>(dlsym(RTLD_NEXT, "fclose"));
	if (next == nullptr)
		return EOF;
	if (stream != stdout)
		return next(stream);
	next(stream);
	errno = 0;
	return EOF;
}
