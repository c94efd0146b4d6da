#pragma once

#include <windows.h>

// The spare room behind a block: a tenth of its size, rounded to the nearest byte.
constexpr size_t SlackFor(DWORD size) {
    return (size_t{size} + 5) / 10;
}
