#pragma once

#include "platform/spooler_api.h"

// Runs one of the port UI's commands and returns its Win32 status. The input can come from any user: nothing
// is read or written beyond the two byte counts. The buffers and the place for the needed count may be null.
extern "C" DWORD WINAPI XcvDataPort(HANDLE hXcv, const wchar_t* pszDataName, BYTE* pInputData,
                                    DWORD cbInputData, BYTE* pOutputData, DWORD cbOutputData,
                                    DWORD* pcbOutputNeeded);
