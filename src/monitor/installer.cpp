// The entry that a setup program runs through rundll32 to add the monitor to the spooler or to remove it.
#include <windows.h>

#include <shellapi.h>

#include <charconv>

#include "monitor/monitor_app.h"
#include "monitor/monitor_handle.h"
#include "platform/errors.h"
#include "platform/modules.h"
#include "runtime/counted_heap.h"
#include "runtime/language_dll.h"
#include "runtime/resource_ids.h"
#include "runtime/text.h"

namespace {

constexpr DWORD kUnknownCommand = 1;

enum class Command { Unknown, Install, Uninstall };

struct SpoolerFunctions {
    DWORD loadError = ERROR_SUCCESS;  // when it is not 0, neither function may be called
    decltype(&AddMonitorW) addMonitor = nullptr;
    decltype(&DeleteMonitorW) deleteMonitor = nullptr;
};

SpoolerFunctions LoadSpoolerFunctions() {
    UniqueModule library(LoadLibraryW(L"WINSPOOL.DRV"));
    if (!library) return {.loadError = LastErrorOr(ERROR_MOD_NOT_FOUND)};
    SpoolerFunctions spooler;
    if (!ResolveExport(library.get(), "AddMonitorW", spooler.addMonitor) ||
        !ResolveExport(library.get(), "DeleteMonitorW", spooler.deleteMonitor)) {
        return {.loadError = LastErrorOr(ERROR_PROC_NOT_FOUND)};
    }
    static_cast<void>(library.release());  // it stays loaded until the process ends
    return spooler;
}

// Also sets the quiet switch.
Command ParseCommandLine(const wchar_t* line) {
    theApp->m_bQuiet = FALSE;
    // CommandLineToArgvW would make an empty first argument of a leading blank.
    line = OrEmpty(line);
    line += std::wcsspn(line, L" \t");
    int count = 0;
    const LocalPtr<wchar_t*> arguments(CommandLineToArgvW(line, &count));
    if (!arguments) return Command::Unknown;

    const wchar_t* command = nullptr;
    for (const wchar_t* argument : std::span(arguments.get(), count)) {
        if (_wcsicmp(argument, L"-q") == 0) {
            theApp->m_bQuiet = TRUE;
        } else if (!command) {
            command = argument;
        }
    }
    if (_wcsicmp(OrEmpty(command), L"Install") == 0) return Command::Install;
    return _wcsicmp(OrEmpty(command), L"Uninstall") == 0 ? Command::Uninstall : Command::Unknown;
}

// A counted block, or null.
wchar_t* GetErrorText(DWORD error) {
    wchar_t* systemText = nullptr;
    if (!FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error,
                        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&systemText), 0,
                        nullptr)) {
        return AllocSplStr(LoadLocalizedString<64>(IDS_UNKNOWN_ERROR).data());
    }
    return AllocSplStr(LocalPtr<wchar_t>(systemText).get());
}

void ShowError(const wchar_t* text, const wchar_t* caption) {
    if (!theApp->m_bQuiet) MessageBoxW(nullptr, text, caption, MB_ICONERROR | MB_OK);
}

DWORD CallSpooler(const SpoolerFunctions& spooler, Command command) {
    if (spooler.loadError) return spooler.loadError;
    MONITOR_INFO_2W monitor = {.pName = const_cast<wchar_t*>(kMonitorName),
                               .pEnvironment = nullptr,
                               .pDLLName = const_cast<wchar_t*>(L"KVQZMon.dll")};
    const BOOL done = command == Command::Install
                          ? spooler.addMonitor(nullptr, 2, reinterpret_cast<BYTE*>(&monitor))
                          : spooler.deleteMonitor(nullptr, nullptr, monitor.pName);
    return done ? ERROR_SUCCESS : LastErrorOr(ERROR_GEN_FAILURE);
}

DWORD Run(const wchar_t* commandLine) {
    const SpoolerFunctions spooler = LoadSpoolerFunctions();
    const Command command = ParseCommandLine(commandLine);
    if (command == Command::Unknown) {
        ShowError(L"unknown command", L"InstHelper");
        return kUnknownCommand;
    }
    const DWORD error = CallSpooler(spooler, command);
    if (error) {
        const SplPtr<wchar_t> text(GetErrorText(error));
        ShowError(text.get(), command == Command::Install ? L"KVQZMon,Install" : L"KVQZMon,Uninstall");
    }
    return error;
}

// rundll32 drops the entry's result, so a setup program reads it here. Closing the handle ends its read.
void WriteResultToStdout(DWORD code) {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!IsValidHandle(output)) return;
    char text[11];
    const char* end = std::to_chars(std::begin(text), std::end(text), static_cast<int>(code)).ptr;
    DWORD written = 0;
    WriteFile(output, text, end - text, &written, nullptr);
    CloseHandle(output);
}

}  // namespace

// Takes "Install" or "Uninstall", and "-q" for no message box. The result is 0, a Win32 error, or 1 for an
// unknown command; it is also the last error and the text on standard output.
extern "C" DWORD CALLBACK InstHelperW(HWND, HINSTANCE, wchar_t* commandLine, int) noexcept {
    const DWORD code = Run(commandLine);
    WriteResultToStdout(code);
    SetLastError(code);
    return code;
}
