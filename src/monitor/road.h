#pragma once

#include <windows.h>

#include <atomic>

struct PortEntry;

// How long a job start waits for its turn. Past that it fails with ERROR_BUSY, and the job stays queued.
inline constexpr DWORD kRoadWaitLimitMs = 30 * 60 * 1000;

// The right to use one of the two channels, which one job at a time holds for as long as it can send. It
// belongs to the job's port and not to a thread, since the spooler may start and end a job on different
// threads.
class Road {
public:
    // False when another port still holds the road after waitMs, or when the port is shut down.
    bool Claim(const PortEntry& port, DWORD waitMs);

    bool IsHeldBy(const PortEntry& port) const { return holder_ == &port; }

    // Does nothing for a port that does not hold the road.
    void Release(const PortEntry& port);

    // Has every waiting Claim look again whether its port is shut down.
    void WakeWaiters();

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE released_ = CONDITION_VARIABLE_INIT;
    std::atomic<const PortEntry*> holder_ = nullptr;
};

inline constinit Road g_classicRoad;
inline constinit Road g_passThroughRoad;
