#pragma once

#include <windows.h>

// The number of the next dump file.
extern DWORD g_dwDumpCounter;

// Writes a minidump of the process into directory when KVDBG_DUMP is set. Meant for exception filters: it
// tells its steps to the debugger output only, and keeps the last error.
void Dump(EXCEPTION_POINTERS* exception, const wchar_t* directory);
