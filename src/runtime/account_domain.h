#pragma once

#include <windows.h>

inline constexpr DWORD kAccountNameUnits = 256;

// Looks up the domain of the account that the calling thread runs for: the printing user while the spooler
// impersonates. domain holds kAccountNameUnits units, or is null.
BOOL GetTokenUserDomain(wchar_t* domain);
