#pragma once

#include <cstddef>
#include <new>

// Room for a global that is built and destroyed by explicit calls. The compiler gives no order to the
// globals of different files, and the module's start and stop depend on one.
template <class T>
class ModuleGlobal {
public:
    void Construct() { object_ = new (storage_) T(); }

    void Destroy() {
        object_->~T();
        object_ = nullptr;
    }

    explicit operator bool() const { return object_ != nullptr; }
    T* operator->() const { return object_; }

private:
    alignas(T) std::byte storage_[sizeof(T)] = {};
    T* object_ = nullptr;
};
