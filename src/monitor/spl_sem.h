// The monitor's critical section. It guards the port lists, the XCV handles and the flag changes of a job
// start. It is never held during channel I/O or while a job waits for its turn.
#pragma once

#include <windows.h>

#include "platform/owners.h"

inline CRITICAL_SECTION g_SplSem;

inline bool OwnsSplSem() {
    return HandleToULong(g_SplSem.OwningThread) == GetCurrentThreadId();
}

// Does nothing on a thread that does not own the section.
inline void LeaveSplSem() {
    if (OwnsSplSem()) LeaveCriticalSection(&g_SplSem);
}

// Holds the section until the end of the scope.
[[nodiscard]] inline auto HoldSplSem() {
    EnterCriticalSection(&g_SplSem);
    return ScopeExit(LeaveSplSem);
}
