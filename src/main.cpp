// fib-report: prints the first twenty Fibonacci terms under a Chinese header.
//
// The report is fixed; the program reads no arguments, environment or input.
// Each text goes out in one printf call, so the C library alone does the
// buffering and, on Windows, the text-mode LF -> CR LF translation.

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

int main()
{
	// "斐波那契数列的前二十项分别为：" ("the first twenty terms of the
	// Fibonacci sequence are:") in GBK, code page 936, written unconverted:
	// it reads as Chinese wherever the terminal decodes GBK.
	std::printf("\xEC\xB3\xB2\xA8\xC4\xC7\xC6\xF5\xCA\xFD\xC1\xD0\xB5\xC4\xC7\xB0"
	            "\xB6\xFE\xCA\xAE\xCF\xEE\xB7\xD6\xB1\xF0\xCE\xAA\xA3\xBA\n");

	std::int32_t later = 1;
	std::int32_t earlier = later;
	for (std::int32_t pass = 1; pass <= 10; pass++) {
		// Two pairs make a 50-column line; the pairs abut, with no space.
		std::printf("%12" PRId32 " %12" PRId32, earlier, later);
		if (pass % 2 == 0)
			std::printf("\n");
		earlier = earlier + later;
		later = later + earlier; // uses the new earlier term
	}

	// A full disk or a closed stdout must not pass for a complete report.
	if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
		std::fprintf(stderr, "fib-report: write error: %s\n", std::strerror(errno));
		return 1;
	}
	return 0;
}
