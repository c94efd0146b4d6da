// Redirects one Win32 call of a loaded binary by overwriting its slot in the import table. This is how the
// shipped DLL meets stand-ins and injected faults without knowing of them.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>

namespace standin {

// Undone when it is destroyed or reset, unless the module has been unloaded by then.
using Patch = std::shared_ptr<void>;

// Stores the slot's present function in *previous. Throws when the module does not import the name.
Patch PatchImport(HMODULE module, const char* name, void* replacement, void** previous);

template <class Result, class... Arguments, class Handler>
[[nodiscard]] Patch Redirect(Result (*)(Arguments...), HMODULE module, const char* name, Handler handler) {
    // Every lambda has a type of its own, and so statics of its own.
    static std::optional<Handler> stored;
    static void* previous = nullptr;
    stored.emplace(std::move(handler));
    Result (*thunk)(Arguments...) = [](Arguments... arguments) -> Result {
        return (*stored)(reinterpret_cast<Result (*)(Arguments...)>(previous), arguments...);
    };
    return PatchImport(module, name, reinterpret_cast<void*>(thunk), &previous);
}

// The handler is called with the function that it replaces, followed by the call's arguments.
#define REDIRECT(module, Function, ...) \
    standin::Redirect(decltype (&::Function)(), module, #Function, __VA_ARGS__)

}  // namespace standin
