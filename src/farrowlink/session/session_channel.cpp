// The session's calls into the vendor's bridge. The bridge never sees a handle that is not open.
#include "farrowlink/session/farrowlink_session.h"
#include "platform/errors.h"
#include "runtime/trace_log.h"

bool FarrowlinkSession::CanUseBridge(const wchar_t* tag) const {
    if (!bridge.IsUsable()) TRACE(tag, L"Could not use/load zelrdp bridge\n");
    return bridge.IsUsable();
}

bool FarrowlinkSession::OpenChannel(DWORD sessionId, const char* name) {
    constexpr wchar_t kTag[] = L"OpenChannel";
    if (!CanUseBridge(kTag)) return false;
    channelHandle = bridge.Open(sessionId, name);
    if (IsValidHandle(channelHandle)) return true;
    TRACE(kTag, L"Could not open channel with name %S. Last error: 0x%x, SessionId: %d\n", name,
          GetLastError(), sessionId);
    return false;
}

// Only ever follows a Send that succeeded, so the channel is open.
DWORD FarrowlinkSession::Receive(std::vector<BYTE>& buffer) {
    constexpr wchar_t kTag[] = L"Receive";
    // A failed read can leave a count but no bytes, and must not pass the last reply off as the next.
    buffer.assign(BRIDGE_READ_SIZE, 0);
    if (!CanUseBridge(kTag)) return 0;
    DWORD read = 0;
    if (!bridge.Read(channelHandle, BRIDGE_READ_TIMEOUT, buffer.data(), BRIDGE_READ_SIZE, &read)) {
        TRACE(
            kTag,
            L"Could not read data from virtual channel. Last error: 0x%x, read bytes: %d, buffer size: %d\n",
            GetLastError(), read, BRIDGE_READ_SIZE);
    }
    return read;
}

DWORD FarrowlinkSession::Send(const void* data, DWORD size) {
    constexpr wchar_t kTag[] = L"Send";
    if (!CanUseBridge(kTag)) return 0;
    DWORD written = 0;
    const BOOL succeeded = IsValidHandle(channelHandle) ? bridge.Write(channelHandle, data, size, &written)
                                                        : FailWith(ERROR_INVALID_HANDLE);
    if (!succeeded || written != size) {
        TRACE(kTag,
              L"Could not send data via virtual channel completely. Last error: 0x%x, written bytes: %d, "
              L"buffer size: %d\n",
              GetLastError(), written, size);
    }
    // A write that says FALSE has failed, whatever count it left.
    return succeeded ? written : 0;
}

void FarrowlinkSession::Close() noexcept {
    TRACE(L"Close", L"Closing farrowlink channel '%S'\n", kFarrowlinkChannelName);
    if (!IsValidHandle(channelHandle) || !CanUseBridge(L"CloseChannel")) return;
    FalseOnException([this] {
        bridge.Close(std::exchange(channelHandle, nullptr));
        return true;
    });
}
