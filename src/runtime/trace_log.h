// The trace log: one call writes one whole line, whichever thread or process makes it.
#pragma once

#include "runtime/trace_settings.h"

// Writes the time, the thread's id, the tag and, when there is a format, the message. The format follows
// wvsprintfW: %s is a UTF-16 text and %S an 8-bit one. With KVDBG_HEX_DUMP, a format that begins with
// "%%Hex%%" takes a data pointer and a DWORD length first, and adds a dump of the data.
//
// Keeps the last error and never throws. Its own failures go to the event log.
void KvDbgPrint(const wchar_t* tag, const wchar_t* format, ...);

inline bool IsTracing() {
    return (g_dwDebugMode & (KVDBG_CALLS | KVDBG_MESSAGES)) != 0;
}

// TRACE(tag, format, ...) builds its arguments only while tracing is on.
#define TRACE(...) (IsTracing() ? KvDbgPrint(__VA_ARGS__) : void())
