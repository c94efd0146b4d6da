#include "channel/session_id.h"

#include "platform/owners.h"
#include "runtime/trace_log.h"

namespace {

constexpr wchar_t kTag[] = L"GetSessionIdFromToken";
constexpr DWORD kTokenAccess = TOKEN_QUERY | READ_CONTROL;

DWORD TraceFailure(const wchar_t* format) {
    const DWORD error = GetLastError();
    TRACE(kTag, format, error);
    return error;
}

UniqueHandle OpenCallerToken(HANDLE thread, DWORD& error) {
    HANDLE token = nullptr;
    if (OpenThreadToken(thread, kTokenAccess, TRUE, &token)) return UniqueHandle(token);
    error = TraceFailure(L"OpenThreadToken failed: %lu");
    if (OpenProcessToken(GetCurrentProcess(), kTokenAccess, &token)) return UniqueHandle(token);
    error = TraceFailure(L"OpenProcessToken failed: %lu");
    return nullptr;
}

BOOL ReadSessionId(DWORD* sessionId, DWORD& error) {
    if (!sessionId) {
        TRACE(kTag, L"Invalid parameter");
        error = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    HANDLE duplicate = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &duplicate,
                         THREAD_ALL_ACCESS, FALSE, DUPLICATE_SAME_ACCESS)) {
        TraceFailure(L"DuplicateHandle failed: %lu");
        error = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    const UniqueHandle thread(duplicate);
    const UniqueHandle token = OpenCallerToken(thread.get(), error);
    if (!token) return FALSE;

    DWORD size = 0;
    if (GetTokenInformation(token.get(), TokenSessionId, sessionId, sizeof *sessionId, &size)) return TRUE;
    error = TraceFailure(L"GetTokenInformation failed: %lu");
    return FALSE;
}

}  // namespace

BOOL GetSessionIdFromToken(DWORD* sessionId) {
    TRACE(kTag, nullptr);
    DWORD error = ERROR_SUCCESS;
    const BOOL read = ReadSessionId(sessionId, error);
    SetLastError(error);
    return read;
}
