#pragma once

#include <windows.h>

#include <cstdint>

inline constexpr size_t kAddressUnits = 128;

// Works out where a printer's jobs go. The address and the client id are cut out of the printer's name by
// format, unless the printer data "KVAddr" and "KVID" give them; the port type is the low byte of "PortType".
//
// Each output may be null, and keeps its content when there is nothing for it or its text is too long: 127
// characters or more for the address, clientIdMax or more for the id. Returns 0, or a code that is no Win32
// error.
DWORD GetPortParametersFromRegistry(HANDLE printer, const wchar_t* printerName, const wchar_t* format,
                                    wchar_t* address, wchar_t* clientId, DWORD clientIdMax,
                                    uint8_t* portType);
