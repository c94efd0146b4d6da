#pragma once

#include <windows.h>

// Whether any monitor of the spooler has a port of that name, ignoring case. When the spooler's list cannot
// be read the answer is TRUE, so that nobody takes the name for free. *error is not 0 only when the spooler's
// library cannot be used.
BOOL SpoolerPortExists(const wchar_t* name, DWORD* error);
