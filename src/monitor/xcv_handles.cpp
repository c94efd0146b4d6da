#include "monitor/xcv_handles.h"

#include "monitor/spl_sem.h"
#include "platform/errors.h"
#include "runtime/counted_heap.h"
#include "runtime/text.h"

namespace {

XcvHandle* g_openHandles = nullptr;

// The link of a list that points at wanted; the null link at its end when there is none.
XcvHandle*& LinkTo(const XcvHandle* wanted, XcvHandle*& head, XcvHandle* XcvHandle::*next) {
    XcvHandle** link = &head;
    while (*link && *link != wanted) link = &((*link)->*next);
    return *link;
}

XcvHandle*& OpenLinkTo(const XcvHandle* wanted) {
    return LinkTo(wanted, g_openHandles, &XcvHandle::nextOpen);
}

XcvHandle* CreateXcvHandle(MonitorHandle* monitor, const wchar_t* objectName, ACCESS_MASK grantedAccess) {
    const std::wstring_view name = OrEmpty(objectName);
    const size_t size = sizeof(XcvHandle) + BytesWithNul(name);
    auto* handle = static_cast<XcvHandle*>(AllocSplMem(size));
    if (!handle) return nullptr;
    handle->signature = 0x5843;
    handle->size = size;
    handle->name = PlaceText(handle + 1, name);
    handle->grantedAccess = grantedAccess;
    handle->monitor = monitor;

    const auto splSem = HoldSplSem();
    LinkTo(nullptr, monitor->xcvHandles, &XcvHandle::next) = handle;
    OpenLinkTo(nullptr) = handle;
    return handle;
}

BOOL DeleteXcvHandle(XcvHandle* handle) {
    XcvHandle*& openLink = OpenLinkTo(handle);
    if (!openLink) return FALSE;
    openLink = handle->nextOpen;
    if (handle->monitor) LinkTo(handle, handle->monitor->xcvHandles, &XcvHandle::next) = handle->next;
    FreeSplMem(handle);
    return TRUE;
}

}  // namespace

BOOL WINAPI XcvOpenPort(HANDLE hMonitor, const wchar_t* objectName, ACCESS_MASK grantedAccess,
                        HANDLE* phXcv) {
    if (!phXcv) return FailWith(ERROR_INVALID_PARAMETER);
    *phXcv = CreateXcvHandle(static_cast<MonitorHandle*>(hMonitor), objectName, grantedAccess);
    return *phXcv ? TRUE : FailWith(ERROR_NOT_ENOUGH_MEMORY);
}

BOOL WINAPI XcvClosePort(HANDLE hXcv) {
    const auto splSem = HoldSplSem();
    DeleteXcvHandle(static_cast<XcvHandle*>(hXcv));
    return TRUE;
}

MonitorHandle* MonitorOf(const XcvHandle* handle) {
    const XcvHandle* open = OpenLinkTo(handle);
    return open ? open->monitor : nullptr;
}

void DetachXcvHandles(MonitorHandle* monitor) {
    const auto splSem = HoldSplSem();
    for (XcvHandle* handle = std::exchange(monitor->xcvHandles, nullptr); handle; handle = handle->next) {
        handle->monitor = nullptr;
    }
}
