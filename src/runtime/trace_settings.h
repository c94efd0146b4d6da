// What steers the trace log and the crash dumps. Set while the monitor starts, and only read afterwards.
#pragma once

#include <windows.h>

// Bits of g_dwDebugMode.
inline constexpr DWORD KVDBG_CALLS = 0x1;     // lines without a message
inline constexpr DWORD KVDBG_MESSAGES = 0x2;  // lines with a message
inline constexpr DWORD KVDBG_LIMIT_SIZE = 0x4;
inline constexpr DWORD KVDBG_FILE_PER_THREAD = 0x8;
inline constexpr DWORD KVDBG_HEX_DUMP = 0x10;
inline constexpr DWORD KVDBG_DEBUGGER = 0x40;
inline constexpr DWORD KVDBG_DUMP = 0x80;
inline constexpr DWORD KVDBG_FULL_DUMP = 0x100;
inline constexpr DWORD KVDBG_SIZE_LIMIT_MASK = 0xFFFF0000;  // in units of 1000 bytes

inline constexpr size_t kSettingPathUnits = 280;

inline DWORD g_dwDebugMode = 0;
inline wchar_t g_szDebugFile[kSettingPathUnits] = {};
inline wchar_t g_szDumpDir[kSettingPathUnits] = {};
inline const wchar_t* g_szDbgMutexName = nullptr;
inline UINT g_uLogHeaderId = 0;
inline HINSTANCE g_hInstance = nullptr;  // the monitor itself, never a language DLL
