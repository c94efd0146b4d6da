// The trace file: its name, its header, its 8-bit text and its trimming. Callers hold the trace mutex.
#pragma once

#include <windows.h>

#include <span>

#include "platform/owners.h"
#include "runtime/trace_settings.h"

// The file that the calling thread writes: g_szDebugFile, with the thread's id before the last dot under
// KVDBG_FILE_PER_THREAD when that fits.
void GetTraceFileName(std::span<wchar_t, kSettingPathUnits> name);

// Opens or creates the file. Null on failure, with the last error set.
UniqueHandle OpenTraceFile(const wchar_t* name, DWORD shareMode);

// Appends the line, behind the header when the file is empty.
void AppendTraceLine(HANDLE file, const wchar_t* line);

// Writes text as ISO 8859-1, or nothing at all when it holds a character above U+00FF.
BOOL WriteFileAnsi(HANDLE file, const wchar_t* text, DWORD unusedLength, DWORD* written);

// Cuts a file of size bytes down to the header and its newest bytes, within limit. The old handle is
// closed; *file becomes the new one, positioned for appending, or INVALID_HANDLE_VALUE on failure.
BOOL FileResize(HANDLE* file, const wchar_t* name, DWORD size, DWORD limit);
