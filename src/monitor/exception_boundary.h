// No C++ exception may reach the spooler. NoThrow<Function> is Function with every exception turned into the
// kind of failure that its result can express.
#pragma once

#include <new>
#include <type_traits>

#include "platform/errors.h"
#include "platform/exception_room.h"

template <auto Function>
struct ExceptionBoundary;

template <class Result, class... Arguments, Result(WINAPI* Function)(Arguments...)>
struct ExceptionBoundary<Function> {
    static Result WINAPI Call(Arguments... arguments) noexcept {
        ExceptionRoom room;
        DWORD error = ERROR_INTERNAL_ERROR;
        try {
            return Function(arguments...);
        } catch (const std::bad_alloc&) {
            error = ERROR_NOT_ENOUGH_MEMORY;
        } catch (...) {
        }
        if constexpr (std::is_same_v<Result, BOOL>) return FailWith(error);
        if constexpr (std::is_same_v<Result, DWORD>) return error;
    }
};

template <auto Function>
inline constexpr auto NoThrow = &ExceptionBoundary<Function>::Call;
