#include "platform/exception_room.h"

#include <locale>

#include "platform/owners.h"

namespace {

const struct ThreadSlot {
    // Streams set up their locale at the first use, which would need the heap as well.
    ThreadSlot() { std::locale::classic(); }
    ~ThreadSlot() { TlsFree(index); }

    DWORD index = TlsAlloc();
} g_slot;

void MakeCurrent(ExceptionRoom* room) {
    const auto lastError = KeepLastError();
    TlsSetValue(g_slot.index, room);
}

}  // namespace

ExceptionRoom::ExceptionRoom() : outer_(Current()) {
    MakeCurrent(this);
}

ExceptionRoom::~ExceptionRoom() {
    MakeCurrent(outer_);
}

ExceptionRoom* ExceptionRoom::Current() {
    const auto lastError = KeepLastError();
    return static_cast<ExceptionRoom*>(TlsGetValue(g_slot.index));
}

void* ExceptionRoom::Allocate(size_t size) {
    for (size_t index = 0; index < places_.size() && size <= sizeof(Place::object); ++index) {
        if (std::exchange(taken_[index], true)) continue;
        places_[index] = {};
        return places_[index].object;
    }
    return nullptr;
}

bool ExceptionRoom::Free(const void* object) {
    for (size_t index = 0; index < places_.size(); ++index) {
        if (object == places_[index].object) return std::exchange(taken_[index], false);
    }
    return false;
}

// The linker's --wrap sends the runtime's calls here, and gives the runtime's own functions these names.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {

void* __real___cxa_get_globals();
void* __real___cxa_allocate_exception(size_t size);
void __real___cxa_free_exception(void* object);

void* __wrap___cxa_get_globals() {
    ExceptionRoom* room = ExceptionRoom::Current();
    return room ? &room->state : __real___cxa_get_globals();
}

void* __wrap___cxa_get_globals_fast() {
    return __wrap___cxa_get_globals();
}

void* __wrap___cxa_allocate_exception(size_t size) {
    ExceptionRoom* room = ExceptionRoom::Current();
    void* object = room ? room->Allocate(size) : nullptr;
    return object ? object : __real___cxa_allocate_exception(size);
}

void __wrap___cxa_free_exception(void* object) {
    ExceptionRoom* room = ExceptionRoom::Current();
    if (!room || !room->Free(object)) __real___cxa_free_exception(object);
}
}
// NOLINTEND(bugprone-reserved-identifier)
