#pragma once

#include <windows.h>

inline constexpr DWORD EVLOG_FORMAT_ARGS = 16;

// Reports a warning of at most 511 characters under the source "Korvelane". Without a format, the text is
// the module's string resource id. It is formatted with the arguments only when flags is EVLOG_FORMAT_ARGS.
// Returns ERROR_INVALID_PARAMETER when there is no text, else 0.
DWORD ReportEventLog(const wchar_t* format, UINT id, DWORD flags, ...);
