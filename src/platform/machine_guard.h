// A guard against machine exceptions (access violations and the like), for which GCC has no __try.
#pragma once

#include <windows.h>

// Runs on the faulting thread before the stack is unwound, and answers an EXCEPTION_ constant.
using ExceptionFilter = LONG (*)(EXCEPTION_POINTERS*);

inline LONG HandleQuietly(EXCEPTION_POINTERS* /*exception*/) {
    return EXCEPTION_EXECUTE_HANDLER;
}

bool CallGuarded(void (*body)(void*), void* context, ExceptionFilter filter);

// Runs body, and returns false when a machine exception cut it short and filter chose to handle that.
// C++ exceptions pass through unseen.
//
// No destructor runs in the frames that a machine exception skips: whatever must be released afterwards
// has to belong to an owner outside body.
template <class Body>
[[nodiscard]] bool RunGuarded(Body body, ExceptionFilter filter) {
    return CallGuarded([](void* context) { (*static_cast<Body*>(context))(); }, &body, filter);
}
