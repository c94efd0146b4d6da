#include "channel/channel_bridge.h"

#include <algorithm>
#include <string_view>

#include "platform/modules.h"

namespace {

constexpr std::array<const char*, ChannelBridge::kExportCount> kExportNames = {
    "ZEL_IsOstelSession",
    "ZEL_UnRegisterSessionNotification",
    "ZEL_RegisterSessionNotification",
    "ZEL_FreeMemory",
    "ZEL_QuerySessionInformationW",
    "ZEL_QuerySessionInformationA",
    "ZEL_VirtualChannelQuery",
    "ZEL_VirtualChannelPurgeOutput",
    "ZEL_VirtualChannelPurgeInput",
    "ZEL_VirtualChannelWrite",
    "ZEL_VirtualChannelRead",
    "ZEL_VirtualChannelClose",
    "ZEL_VirtualChannelOpenEx",
    "ZEL_VirtualChannelOpen",
    "ZEL_GetSDKVersion",
    "ZEL_IsNestedClient",
    "ZEL_IsNestedSession",
    "ZEL_AreFrennicVirtualChannelsAvailable",
    "ZEL_ArePCoIPVirtualChannelsAvailable",
    "ZEL_IsRDPSession",
    "ZEL_IsFrennicSession",
    "ZEL_IsPCoIPSession",
};

consteval size_t SlotOf(std::string_view name) {
    return std::ranges::find(kExportNames, name) - kExportNames.begin();
}

}  // namespace

BridgeFunctionEntry::BridgeFunctionEntry(const char* name, void** slotAddress)
    : exportName(name), slot(slotAddress) {
    if (slot) *slot = nullptr;
}

ChannelBridge::ChannelBridge() {
    for (size_t index = 0; index < kExportCount; ++index)
        entries[index] = {kExportNames[index], &slots[index]};
    module.reset(LoadLibraryW(L"zel_rdpvcbridge.dll"));
    usable = module && ResolveExports();
}

bool ChannelBridge::ResolveExports() {
    return std::all_of(entries.begin(), entries.end(), [this](const BridgeFunctionEntry& entry) {
        return ResolveExport(module.get(), entry.exportName.c_str(), *entry.slot);
    });
}

HANDLE ChannelBridge::Open(DWORD sessionId, const char* name) const {
    using Function = HANDLE(WINAPI*)(HANDLE server, DWORD, const char*);
    return reinterpret_cast<Function>(std::get<SlotOf("ZEL_VirtualChannelOpen")>(slots))(nullptr, sessionId,
                                                                                         name);
}

BOOL ChannelBridge::Read(HANDLE channel, DWORD timeoutMs, void* buffer, DWORD size, DWORD* read) const {
    using Function = BOOL(WINAPI*)(HANDLE, DWORD, void*, DWORD, DWORD*);
    const auto function = reinterpret_cast<Function>(std::get<SlotOf("ZEL_VirtualChannelRead")>(slots));
    return function(channel, timeoutMs, buffer, size, read);
}

BOOL ChannelBridge::Write(HANDLE channel, const void* data, DWORD size, DWORD* written) const {
    using Function = BOOL(WINAPI*)(HANDLE, const void*, DWORD, DWORD*);
    const auto function = reinterpret_cast<Function>(std::get<SlotOf("ZEL_VirtualChannelWrite")>(slots));
    return function(channel, data, size, written);
}

void ChannelBridge::Close(HANDLE channel) const {
    using Function = BOOL(WINAPI*)(HANDLE);
    reinterpret_cast<Function>(std::get<SlotOf("ZEL_VirtualChannelClose")>(slots))(channel);
}
