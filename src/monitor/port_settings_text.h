#pragma once

#include <span>

#include "monitor/monitor_handle.h"

// The answer to "GetPort": the settings of a port of the handle's monitor, as four lines of UTF-16 text.
//
// Port UIs rely on its oddities: the text has no NUL, needed counts every value twice, and an output of
// exactly that size lacks the last line feed. A smaller output is zeroed, and the result is ERROR_MORE_DATA.
DWORD LocGetPort(const XcvHandle* handle, const wchar_t* portName, std::span<BYTE> output, DWORD& needed);
