// Move-only owners of Win32 resources, and scope guards.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>
#include <utility>

template <auto Release>
struct Releaser {
    template <class Pointer>
    void operator()(Pointer resource) const {
        Release(resource);
    }
};

// Owns a pointer or pointer-like handle that Release gives back. Null means none.
template <class Pointer, auto Release>
using Owner = std::unique_ptr<std::remove_pointer_t<Pointer>, Releaser<Release>>;

// The address of an imported function is no constant, so each needs a function of our own.
namespace release {
inline void Handle(HANDLE handle) {
    CloseHandle(handle);
}
inline void Key(HKEY key) {
    RegCloseKey(key);
}
inline void Module(HMODULE module) {
    FreeLibrary(module);
}
inline void Global(void* block) {
    GlobalFree(block);
}
inline void Local(void* block) {
    LocalFree(block);
}
}  // namespace release

using UniqueHandle = Owner<HANDLE, release::Handle>;
using UniqueKey = Owner<HKEY, release::Key>;
using UniqueModule = Owner<HMODULE, release::Module>;
template <class T>
using GlobalPtr = Owner<T*, release::Global>;
template <class T>
using LocalPtr = Owner<T*, release::Local>;

// Null and all-ones both stand for "no handle", depending on who produced it.
inline bool IsValidHandle(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Takes over a result of CreateFileW.
inline UniqueHandle OwnFile(HANDLE file) {
    return UniqueHandle(IsValidHandle(file) ? file : nullptr);
}

template <class Action>
class ScopeExit {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { action_(); }

private:
    Action action_;
};

// Puts the thread's last error back at the end of the scope.
[[nodiscard]] inline auto KeepLastError() {
    return ScopeExit([error = GetLastError()] { SetLastError(error); });
}

// Holds a lock until the end of the scope. The lock is not recursive.
[[nodiscard]] inline auto HoldLock(SRWLOCK& lock) {
    AcquireSRWLockExclusive(&lock);
    return ScopeExit([&lock] { ReleaseSRWLockExclusive(&lock); });
}
