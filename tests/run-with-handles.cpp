// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: the fib-report authors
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
//   pipe-listening     the server end of a named pipe that no client has
//                      opened yet
//   pipe-disconnected  the client end of a named pipe whose server has
//                      disconnected it
//
// The program gets this process's standard input and standard error.
// Status 125 means that the case could not be set up. The wide-character
// API takes the program's path whatever characters it holds.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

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

int wmain(int argc, wchar_t **argv)
{
	if (argc != 3) {
		fprintf(stderr, "usage: run-with-handles PROGRAM CASE\n");
		return 125;
	}
	const wchar_t *program = argv[1];
	const wchar_t *test_case = argv[2];

	SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
	HANDLE out = nullptr;
	HANDLE reader = nullptr;
	if (wcscmp(test_case, L"none") == 0) {
		out = nullptr;
	} else if (wcscmp(test_case, L"broken-pipe") == 0) {
		if (!CreatePipe(&reader, &out, &inherit, 0))
			return setup_failed("CreatePipe");
		CloseHandle(reader);
		reader = nullptr;
	} else if (wcscmp(test_case, L"read-only") == 0) {
		// Any existing file will do: this program's own.
		static wchar_t self[32768];
		DWORD size = sizeof self / sizeof self[0];
		DWORD length = GetModuleFileNameW(nullptr, self, size);
		if (length == 0 || length == size)
			return setup_failed("GetModuleFileName");
		out = CreateFileW(self, GENERIC_READ,
		                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
		                  &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
		if (out == INVALID_HANDLE_VALUE)
			return setup_failed("CreateFile");
	} else if (wcscmp(test_case, L"pipe") == 0) {
		if (!CreatePipe(&reader, &out, &inherit, 0))
			return setup_failed("CreatePipe");
		// The child must not hold the read end, or the pipe never ends.
		if (!SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0))
			return setup_failed("SetHandleInformation");
	} else if (wcscmp(test_case, L"pipe-listening") == 0 ||
	           wcscmp(test_case, L"pipe-disconnected") == 0) {
		wchar_t name[64];
		_snwprintf(name, sizeof name / sizeof name[0], L"\\\\.\\pipe\\run-with-handles-%lu",
		           GetCurrentProcessId());
		name[sizeof name / sizeof name[0] - 1] = L'\0';
		bool listening = wcscmp(test_case, L"pipe-listening") == 0;
		// Disconnected, the server end stays open, and not inherited, until
		// this process ends: closing it would break the pipe instead.
		HANDLE server = CreateNamedPipeW(name, listening ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND,
		                                 PIPE_TYPE_BYTE, 1, 4096, 4096, 0,
		                                 listening ? &inherit : nullptr);
		if (server == INVALID_HANDLE_VALUE)
			return setup_failed("CreateNamedPipe");
		if (listening) {
			out = server;
		} else {
			out = CreateFileW(name, GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, nullptr);
			if (out == INVALID_HANDLE_VALUE)
				return setup_failed("CreateFile");
			if (!DisconnectNamedPipe(server))
				return setup_failed("DisconnectNamedPipe");
		}
	} else {
		fprintf(stderr, "run-with-handles: unknown case: %ls\n", test_case);
		return 125;
	}

	STARTUPINFOW startup;
	memset(&startup, 0, sizeof startup);
	startup.cb = sizeof startup;
	startup.dwFlags = STARTF_USESTDHANDLES;
	startup.hStdInput = inheritable(STD_INPUT_HANDLE);
	startup.hStdOutput = out;
	startup.hStdError = inheritable(STD_ERROR_HANDLE);

	// The program is named apart from its command line, so that no
	// character of its path can change how the line is read; the line
	// repeats it, quoted, as its argv[0].
	static wchar_t command_line[32768];
	if (_snwprintf(command_line, sizeof command_line / sizeof command_line[0] - 1,
	               L"\"%ls\"", program) < 0) {
		fprintf(stderr, "run-with-handles: program path too long\n");
		return 125;
	}
	PROCESS_INFORMATION child;
	if (!CreateProcessW(program, command_line, nullptr, nullptr, TRUE, 0, nullptr,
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
