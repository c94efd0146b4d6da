#pragma once

#include <windows.h>

// Renders data as 8-bit text in rows of sixteen bytes. *produced is the room that the text needs.
// FALSE with ERROR_INSUFFICIENT_BUFFER when outSize is less than that.
BOOL CreateHexOutput(char* out, DWORD outSize, const BYTE* data, DWORD length, DWORD* produced);
