#pragma once

#include <sstream>
#include <string>

// The bytes that a text such as "10 FF 03" spells.
inline std::string Hex(const std::string& text) {
    std::string bytes;
    std::istringstream in(text);
    for (unsigned byte = 0; in >> std::hex >> byte;) bytes.push_back(static_cast<char>(byte));
    return bytes;
}

// An Int8 inside that many sets.
inline std::string NestedSets(int depth) {
    std::string bytes = Hex("08 01");
    for (int level = 0; level < depth; ++level) {
        bytes = Hex("06 FF") + static_cast<char>(bytes.size()) + static_cast<char>(bytes.size() >> 8) + bytes;
    }
    return bytes;
}
