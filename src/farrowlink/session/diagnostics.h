// What the pass-through road tells about its exchanges.
#pragma once

#include "farrowlink/session/job_messages.h"

// Traces the dump of a message that was refused or found invalid.
void LogCommandDetails(const CCommonInterface& command);

// Prints to the process's standard output whatever the trace mask, by Microsoft's rules for wide formats: %S
// is an 8-bit text.
void PrintDiagnostic(const wchar_t* format, ...);
