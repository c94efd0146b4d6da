// The spooler's headers, in the order that they need, and the owner of a printer handle.
#pragma once

#include <windows.h>

#include <winspool.h>

#include <winsplp.h>

#include "platform/owners.h"

// The monitor has a function of this name, which must not turn into the spooler's EnumPortsW.
#undef EnumPorts

namespace release {
inline void Printer(HANDLE printer) {
    ClosePrinter(printer);
}
}  // namespace release

using UniquePrinter = Owner<HANDLE, release::Printer>;
