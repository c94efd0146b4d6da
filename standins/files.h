// Files and documents to print.
#pragma once

#include <filesystem>
#include <string>

namespace standin {

// Empty when there is no such file.
std::string LoadFile(const std::filesystem::path& path);
void SaveFile(const std::filesystem::path& path, std::string_view content);

// Text that compresses about as well as a page description. The same seed gives the same bytes.
std::string MakeDocument(size_t size, unsigned seed = 1);

// The folder of the running program.
std::filesystem::path ProgramFolder();

}  // namespace standin
