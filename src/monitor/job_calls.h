// Which of the spooler's job calls are inside the monitor, so that Shutdown frees nothing under one. A port
// that is shut down lets no call in, and holds no road once its last call has left.
#pragma once

#include "monitor/exception_boundary.h"
#include "monitor/monitor_handle.h"

// Lets job calls in, from now until StopJobCalls.
void AdmitJobCalls();

// Shuts the monitor's ports down, which makes their waiting starts give up, and waits a few seconds at most
// for every job call to leave. False when one is still inside.
bool StopJobCalls(const MonitorHandle& monitor);

// A call that is refused need not leave, and its port may have been freed.
bool EnterJobCall(PortEntry* port);
void LeaveJobCall(PortEntry* port);

// Function as the spooler calls it. The count is outermost, since the DLL may be unloaded once it is 0.
template <auto Function, class... Arguments>
BOOL WINAPI JobCall(HANDLE hPort, Arguments... arguments) noexcept {
    auto* port = static_cast<PortEntry*>(hPort);
    if (!EnterJobCall(port)) return FailWith(ERROR_BUSY);
    const BOOL answer = NoThrow<Function>(hPort, arguments...);
    LeaveJobCall(port);
    return answer;
}
