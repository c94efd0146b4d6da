// Lets C++ exceptions work when memory is exhausted.
//
// Left to itself, this compiler's runtime takes a thread's exception state from the heap at its first throw,
// and ends the process when it cannot; its own reserve for exception objects needs the heap too. So the DLL
// is linked to keep both in an ExceptionRoom, which each call of the spooler brings along on its stack.
#pragma once

#include <array>
#include <cstddef>

// Serves the calling thread while it lives. Every exception thrown in that time must also be caught in it.
class ExceptionRoom {
public:
    ExceptionRoom();
    ExceptionRoom(const ExceptionRoom&) = delete;
    ExceptionRoom& operator=(const ExceptionRoom&) = delete;
    ~ExceptionRoom();

    // The calling thread's innermost room, or null.
    static ExceptionRoom* Current();

    // The two fields of the C++ ABI's __cxa_eh_globals.
    struct {
        void* caughtExceptions = nullptr;
        unsigned uncaughtExceptions = 0;
    } state;

    // Null when the object is too large or all places are taken.
    void* Allocate(size_t size);

    // False for an object that lies elsewhere.
    bool Free(const void* object);

private:
    struct Place {
        alignas(16) std::byte header[256];  // the runtime keeps its own record right before the object
        std::byte object[128];
    };

    // Two, because making one exception can throw another.
    std::array<Place, 2> places_;
    std::array<bool, 2> taken_ = {};
    ExceptionRoom* outer_;
};
