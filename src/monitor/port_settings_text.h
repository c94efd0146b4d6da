#pragma once

#include <span>

#include "monitor/monitor_handle.h"

// The answer to "GetPort": a port's settings as four lines of UTF-16 text. The caller holds g_SplSem.
//
// Port UIs rely on its oddities: the text has no NUL, needed counts every value twice, and an output of
// exactly that size lacks the last line feed. A smaller output is zeroed, and the result is ERROR_MORE_DATA.
DWORD LocGetPort(const MonitorHandle* monitor, const wchar_t* portName, std::span<BYTE> output,
                 DWORD& needed);
