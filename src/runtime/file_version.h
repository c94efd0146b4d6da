#pragma once

#include <windows.h>

#include <cstdint>

// Traces the file version of KVQZMon.dll. FALSE when it cannot be read.
BOOL LogFileVersion();

// (major << 32) | (minor << 16) | build of the module's product version; 0 when it cannot be read.
uint64_t GetModuleProductVersion(HMODULE module);
