// SPDX-License-Identifier: MIT
//
// run-with-handles: starts a Windows program the way a Windows parent
// process does, through CreateProcess, with the standard output handle that
// a test case asks for, and exits with the program's exit status. It exists
// for the tests only.
//
// usage: run-with-handles PROGRAM CASE
//
//   none         no standard output handle at all
//   broken-pipe  the write end of a pipe whose read end is already closed
//   read-only    a file handle opened for reading only
//   pipe         a pipe that this process reads to the end and copies,
//                byte for byte, to its own standard output
//
// The program gets this process's standard input and standard error.
// Status 125 means that the case could not be set up.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <string.h>

static int setup_failed(const char *what)
{
	fprintf(stderr, "run-with-handles: %s failed: error %lu\n", what, GetLastError());
	return 125;
}

// The handle the child gets for one of its standard streams: this
// process's own, made inheritable, or none where it has none.
static HANDLE inheritable(DWORD which)
{
	HANDLE own = GetStdHandle(which);
	HANDLE copy = nullptr;
	if (own == nullptr || own == INVALID_HANDLE_VALUE ||
	    !DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy,
	                     0, TRUE, DUPLICATE_SAME_ACCESS))
		return nullptr;
	return copy;
}

int main(int argc, char **argv)
{
	if (argc != 3) {
		fprintf(stderr, "usage: run-with-handles PROGRAM CASE\n");
		return 125;
	}
	const char *program = argv[1];
	const char *test_case = argv[2];

	SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
	HANDLE out = nullptr;
	HANDLE reader = nullptr;
	if (strcmp(test_case, "none") == 0) {
		out = nullptr;
	} else if (strcmp(test_case, "broken-pipe") == 0) {
		if (!CreatePipe(&reader, &out, &inherit, 0))
			return setup_failed("CreatePipe");
		CloseHandle(reader);
		reader = nullptr;
	} else if (strcmp(test_case, "read-only") == 0) {
		// Any existing file will do: this program's own.
		char self[MAX_PATH];
		DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
		if (length == 0 || length == sizeof self)
			return setup_failed("GetModuleFileName");
		out = CreateFileA(self, GENERIC_READ,
		                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
		                  &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
		if (out == INVALID_HANDLE_VALUE)
			return setup_failed("CreateFile");
	} else if (strcmp(test_case, "pipe") == 0) {
		if (!CreatePipe(&reader, &out, &inherit, 0))
			return setup_failed("CreatePipe");
		// The child must not hold the read end, or the pipe never ends.
		if (!SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0))
			return setup_failed("SetHandleInformation");
	} else {
		fprintf(stderr, "run-with-handles: unknown case: %s\n", test_case);
		return 125;
	}

	STARTUPINFOA startup;
	memset(&startup, 0, sizeof startup);
	startup.cb = sizeof startup;
	startup.dwFlags = STARTF_USESTDHANDLES;
	startup.hStdInput = inheritable(STD_INPUT_HANDLE);
	startup.hStdOutput = out;
	startup.hStdError = inheritable(STD_ERROR_HANDLE);

	char command_line[MAX_PATH + 3];
	if (snprintf(command_line, sizeof command_line, "\"%s\"", program) >=
	    static_cast<int>(sizeof command_line)) {
		fprintf(stderr, "run-with-handles: program path too long\n");
		return 125;
	}
	PROCESS_INFORMATION child;
	if (!CreateProcessA(nullptr, command_line, nullptr, nullptr, TRUE, 0, nullptr,
	                    nullptr, &startup, &child))
		return setup_failed("CreateProcess");
	CloseHandle(child.hThread);
	if (out != nullptr)
		CloseHandle(out);

	if (reader != nullptr) {
		HANDLE own_out = GetStdHandle(STD_OUTPUT_HANDLE);
		char buffer[4096];
		for (;;) {
			DWORD got;
			if (!ReadFile(reader, buffer, sizeof buffer, &got, nullptr)) {
				if (GetLastError() == ERROR_BROKEN_PIPE)
					break; // the program has closed its end
				return setup_failed("ReadFile");
			}
			DWORD put;
			if (!WriteFile(own_out, buffer, got, &put, nullptr) || put != got)
				return setup_failed("WriteFile");
		}
		CloseHandle(reader);
	}

	DWORD status;
	if (WaitForSingleObject(child.hProcess, INFINITE) != WAIT_OBJECT_0 ||
	    !GetExitCodeProcess(child.hProcess, &status))
		return setup_failed("waiting for the program");
	return static_cast<int>(status);
}
