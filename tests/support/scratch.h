// What every Windows test starts from: a folder of its own, and ways to look at texts.
#pragma once

#include <windows.h>

#include <gmock/gmock.h>

#include "standins/files.h"
#include "standins/import_patch.h"

using namespace standin;
using namespace testing;
using namespace std::literals;
namespace fs = std::filesystem;

class ScratchTest : public Test {
protected:
    ScratchTest() {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    ~ScratchTest() override {
        std::error_code stillInUse;
        fs::remove_all(folder, stillInUse);
    }

    // Copies one of the resource DLLs of fixtures/language.rc into the folder.
    fs::path PlaceLanguageDll(const std::string& variant, const fs::path& name) const {
        SaveFile(folder / name, LoadFile(ProgramFolder() / ("language_" + variant + ".dll")));
        return folder / name;
    }

    const fs::path folder = fs::temp_directory_path() / ("kvqz-" + std::to_string(GetCurrentProcessId()));
    const fs::path traceFile = folder / "trace.log";
};

inline size_t Count(std::string_view text, std::string_view piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != text.npos; at = text.find(piece, at + piece.size())) ++count;
    return count;
}

// A handler for REDIRECT that makes the call fail.
#define FAILING(result, error) \
    [=](auto, auto...) {       \
        SetLastError(error);   \
        return result;         \
    }
