// The guard around the classic job functions: a crash in a bridge costs one job, not the spooler.
#pragma once

#include <windows.h>

#include <optional>

#include "monitor/spl_sem.h"
#include "platform/errors.h"
#include "platform/machine_guard.h"
#include "runtime/trace_log.h"

inline constexpr DWORD ERROR_MONITOR_EXCEPTION = 0xFFFF1562;

// How a step of a classic job failed; empty when it did not. A failure's code can be 0.
using Failure = std::optional<DWORD>;

// Traces the exception record, writes a dump when those are enabled, and handles the exception.
LONG StartDocPortExceptionFilter(EXCEPTION_POINTERS* exception);
inline constexpr ExceptionFilter WritePacketExceptionFilter = StartDocPortExceptionFilter;
inline constexpr ExceptionFilter EndDocPortExceptionFilter = StartDocPortExceptionFilter;

// The outcome of steps, or ERROR_MONITOR_EXCEPTION when an exception of either kind ended them. What steps
// holds across a call that can crash must belong to the port or to the caller (see RunGuarded).
template <class Steps>
Failure GuardJob(const wchar_t* tag, ExceptionFilter filter, Steps steps) {
    Failure failure;
    if (FalseOnException([&] { return RunGuarded([&] { failure = steps(); }, filter); })) return failure;
    LeaveSplSem();
    TRACE(tag, L"Exception ocurred");
    return ERROR_MONITOR_EXCEPTION;
}
