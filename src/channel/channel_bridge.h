// The desktop vendor's channel bridge library, which carries the pass-through road.
#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "platform/owners.h"

struct BridgeFunctionEntry {
    BridgeFunctionEntry() = default;
    BridgeFunctionEntry(const char* name, void** slotAddress);

    std::string exportName;
    void** slot = nullptr;
};

// Loads "zel_rdpvcbridge.dll" for its own lifetime. A channel must be closed before its bridge is destroyed.
class ChannelBridge {
public:
    ChannelBridge();
    ChannelBridge(const ChannelBridge&) = delete;
    ChannelBridge& operator=(const ChannelBridge&) = delete;

    // Whether the library was loaded with all its exports. Only then may the calls below be made.
    bool IsUsable() const { return usable; }

    // They behave like the WTSVirtualChannel functions.
    HANDLE Open(DWORD sessionId, const char* name) const;
    BOOL Read(HANDLE channel, DWORD timeoutMs, void* buffer, DWORD size, DWORD* read) const;
    BOOL Write(HANDLE channel, const void* data, DWORD size, DWORD* written) const;
    void Close(HANDLE channel) const;

    static constexpr size_t kExportCount = 22;

private:
    bool ResolveExports();

    std::array<void*, kExportCount> slots = {};
    UniqueModule module;
    bool usable = false;
    std::array<BridgeFunctionEntry, kExportCount> entries;
};
