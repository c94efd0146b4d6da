// The spooler's questions about ports.
#pragma once

#include "platform/spooler_api.h"

// Levels 1 and 2. The records lie at the start of the buffer, and their strings at its end.
BOOL WINAPI EnumPorts(HANDLE hMonitor, wchar_t* pName, DWORD Level, BYTE* pPorts, DWORD cbBuf,
                      DWORD* pcbNeeded, DWORD* pcReturned);

// The handle is the PortEntry itself, so opening creates nothing.
BOOL WINAPI KVQZOpenPort(HANDLE hMonitor, wchar_t* pName, HANDLE* pHandle);

// These two always fail with ERROR_INVALID_PARAMETER.
BOOL WINAPI GetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, wchar_t*, wchar_t*, DWORD, wchar_t*, DWORD,
                                   DWORD*);
BOOL WINAPI KVQZSetPortTimeOuts(HANDLE, COMMTIMEOUTS*, DWORD);
