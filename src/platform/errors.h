// The thread's last error, and the turning of C++ exceptions into failures.
#pragma once

#include <windows.h>

// For a failure that must not look like success when nobody recorded its cause.
inline DWORD LastErrorOr(DWORD fallback) {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : fallback;
}

inline BOOL FailWith(DWORD error) {
    SetLastError(error);
    return FALSE;
}

template <class Operation>
bool FalseOnException(Operation operation) noexcept {
    try {
        return operation();
    } catch (...) {
        return false;
    }
}
