#include "monitor/road.h"

#include "monitor/monitor_handle.h"
#include "platform/owners.h"

bool Road::Claim(const PortEntry& port, DWORD waitMs) {
    const ULONGLONG deadline = GetTickCount64() + waitMs;
    const auto lock = HoldLock(lock_);
    while (holder_ && !port.shutDown) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline || !SleepConditionVariableSRW(&released_, &lock_, deadline - now, 0)) break;
    }
    if (!holder_ && !port.shutDown) holder_ = &port;
    return IsHeldBy(port);
}

void Road::Release(const PortEntry& port) {
    if (!IsHeldBy(port)) return;
    const auto lock = HoldLock(lock_);
    holder_ = nullptr;
    WakeAllConditionVariable(&released_);
}

void Road::WakeWaiters() {
    const auto lock = HoldLock(lock_);
    WakeAllConditionVariable(&released_);
}
