// Readers of one REG_SZ or REG_DWORD value. The caller's buffer or number holds the default beforehand,
// and is changed only when the answer is REGVAL_VALUE_READ or REGVAL_E_CLOSEKEY.
#pragma once

#include "platform/spooler_api.h"

// Flags. REGVAL_TYPE_DWORD wins when both types are given.
inline constexpr DWORD REGVAL_TYPE_DWORD = 0x1;
inline constexpr DWORD REGVAL_TYPE_SZ = 0x2;
inline constexpr DWORD REGVAL_READ_ONLY = 0x4;  // never write the default

// Answers, beside Win32 errors: ERROR_INSUFFICIENT_BUFFER is a text that does not fit with its NUL.
inline constexpr LONG REGVAL_DEFAULT_WRITTEN = 10;  // the value was missing or of another type
inline constexpr LONG REGVAL_DEFAULT_KEPT = 11;
inline constexpr LONG REGVAL_VALUE_READ = 12;
inline constexpr LONG REGVAL_E_OUTOFMEMORY = -60018;
inline constexpr LONG REGVAL_E_CLOSEKEY = -60023;

// Reads below the spooler's key for this monitor, creating subkey when it is missing.
LONG GetRegValue(const MONITORINIT* monitorInit, const wchar_t* name, const wchar_t* subkey, wchar_t* text,
                 DWORD textBytes, DWORD* number, DWORD flags);

// Reads the monitor's own key. When that is missing it is created for the next call, and this one fails.
LONG GetRegSetting(const wchar_t* name, wchar_t* text, DWORD textBytes, DWORD* number, DWORD flags);
