#include "farrowlink/session/diagnostics.h"

#include <algorithm>

#include "platform/owners.h"
#include "runtime/text.h"
#include "runtime/trace_log.h"

namespace {

// A reply's strings can hold any bytes.
std::wstring FromUtf8(const std::string& text) {
    const int size = static_cast<int>(text.size());
    std::wstring wide(text.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), size));
    // The trace file drops a line that holds U+FFFD, the usual replacement character.
    std::ranges::replace(wide, L'\xFFFD', L'?');
    return wide;
}

}  // namespace

void LogCommandDetails(const CCommonInterface& command) {
    if (!IsTracing()) return;
    std::string dump;
    command.Dump(dump);
    KvDbgPrint(L"LogCommandDetails", L"Generated command was rejected or is invalid: %s\n",
               FromUtf8(dump).c_str());
}

void PrintDiagnostic(const wchar_t* format, ...) {
    // The spooler has none as a rule, and this runs twice for every chunk of a job.
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!IsValidHandle(output)) return;

    wchar_t wide[256];
    va_list arguments;
    va_start(arguments, format);
    FormatTextV(wide, format, arguments);
    va_end(arguments);

    char line[3 * std::size(wide)];
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(TextIn(wide).size()), line,
                                         sizeof line, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(output, line, size, &written, nullptr);
}
