#pragma once

#include <windows.h>

// The remote-desktop session of the client that the calling thread impersonates, else that of the process.
// The last error is that of the last step that failed, even when the answer is TRUE.
BOOL GetSessionIdFromToken(DWORD* sessionId);
