#include "standins/files.h"

#include <windows.h>

#include <fstream>
#include <random>
#include <sstream>

namespace standin {

std::string LoadFile(const std::filesystem::path& path) {
    std::ostringstream content;
    content << std::ifstream(path, std::ios::binary).rdbuf();
    return std::move(content).str();
}

void SaveFile(const std::filesystem::path& path, std::string_view content) {
    std::ofstream file;
    file.exceptions(std::ios::failbit | std::ios::badbit);
    file.open(path, std::ios::binary);
    file << content << std::flush;
}

std::string MakeDocument(size_t size, unsigned seed) {
    static constexpr const char* kWords[] = {"invoice", "quarterly", "total", "shipment", "the",   "of",
                                             "account", "balance",   "net",   "customer", "order", "due"};
    std::mt19937 random(seed);
    std::string text;
    text.reserve(size + 128);
    while (text.size() < size) {
        text += "BT " + std::to_string(random() % 595) + " " + std::to_string(random() % 842) + " Td (";
        for (unsigned words = 2 + random() % 6; words > 0; --words) {
            text.append(kWords[random() % std::size(kWords)]).push_back(' ');
        }
        text += std::to_string(random() % 100000) + ") Tj ET\n";
    }
    text.resize(size);
    return text;
}

std::filesystem::path ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

}  // namespace standin
