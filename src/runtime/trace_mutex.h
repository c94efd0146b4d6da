#pragma once

#include <windows.h>

// Creates or opens a named mutex that every account may use. The last error is that of CreateMutexW:
// ERROR_ALREADY_EXISTS means that initialOwner had no effect.
HANDLE CreateMutexWithAllAccess(BOOL initialOwner, const wchar_t* name);
