#include "monitor/job_calls.h"

#include "monitor/road.h"

namespace {

constexpr DWORD kShutdownWaitMs = 3000;
constexpr DWORD kShutdownPollMs = 50;

// Guards g_admitting, and each port's callsInside and the setting of its shutDown.
SRWLOCK g_callsLock = SRWLOCK_INIT;
bool g_admitting = false;

// Of all ports, also those of an earlier monitor: they share the channel wrapper.
std::atomic<DWORD> g_callsInside = 0;

void FreeRoadsIfDeserted(const PortEntry& port) {
    if (!port.shutDown || port.callsInside != 0) return;
    g_classicRoad.Release(port);
    g_passThroughRoad.Release(port);
}

void ShutPortsDown(PortEntry* first) {
    const auto lock = HoldLock(g_callsLock);
    g_admitting = false;
    // All of them first, so that none takes a road that another gives up.
    for (PortEntry* port = first; port; port = port->next) port->shutDown = true;
    for (const PortEntry* port = first; port; port = port->next) FreeRoadsIfDeserted(*port);
    g_classicRoad.WakeWaiters();  // those of the other road poll
}

void CountOut(PortEntry& port) {
    const auto lock = HoldLock(g_callsLock);
    --port.callsInside;
    FreeRoadsIfDeserted(port);
}

}  // namespace

void AdmitJobCalls() {
    const auto lock = HoldLock(g_callsLock);
    g_admitting = true;
}

bool StopJobCalls(const MonitorHandle& monitor) {
    ShutPortsDown(monitor.ports);
    if (g_callsInside == 0) return true;
    const ULONGLONG deadline = GetTickCount64() + kShutdownWaitMs;
    while (g_callsInside != 0 && GetTickCount64() < deadline) Sleep(kShutdownPollMs);
    const bool allLeft = g_callsInside == 0;
    Sleep(kShutdownPollMs);  // a call that has just counted itself out still has to return from this DLL
    return allLeft;
}

bool EnterJobCall(PortEntry* port) {
    const auto lock = HoldLock(g_callsLock);
    if (!g_admitting || port->shutDown) return false;
    ++port->callsInside;
    ++g_callsInside;
    return true;
}

void LeaveJobCall(PortEntry* port) {
    CountOut(*port);
    --g_callsInside;
}
