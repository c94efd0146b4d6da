// The spooler's job functions. Each start reads the printer's "PortType", which chooses the job's road: 1 for
// pass-through, anything else for classic.
#pragma once

#include <windows.h>

BOOL WINAPI KVQZStartDocPort2(HANDLE hPort, wchar_t* pPrinterName, DWORD JobId, DWORD Level, BYTE* pDocInfo);
BOOL WINAPI KVQZWritePort2(HANDLE hPort, BYTE* pBuffer, DWORD cbBuf, DWORD* pcbWritten);

// Never yields data on either road.
BOOL WINAPI KVQZReadPort2(HANDLE hPort, BYTE* pBuffer, DWORD cbBuffer, DWORD* pcbRead);

BOOL WINAPI KVQZEndDocPort2(HANDLE hPort);
BOOL WINAPI KVQZClosePort2(HANDLE hPort);
