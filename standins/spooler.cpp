#include "standins/spooler.h"

#include <stdexcept>

#include "standins/files.h"
#include "standins/find_export.h"

namespace standin {

namespace {

// Wine's tokens all belong to one session, so that of an impersonating thread is played by hand.
thread_local DWORD t_session = 0;

bool IsImpersonation(HANDLE token) {
    TOKEN_TYPE type = TokenPrimary;
    DWORD size = 0;
    return GetTokenInformation(token, TokenType, &type, sizeof type, &size) && type == TokenImpersonation;
}

HMODULE Load(const std::filesystem::path& path) {
    const HMODULE dll = LoadLibraryW(path.c_str());
    if (!dll)
        throw std::runtime_error("cannot load " + path.string() + ": error " +
                                 std::to_string(GetLastError()));
    return dll;
}

}  // namespace

std::filesystem::path ShippedDll() {
    return (ProgramFolder() / L"../../dist/KVQZMon.dll").lexically_normal();
}

Spooler::Spooler(const std::filesystem::path& path)
    : dll(Load(path)), registry(dll), queue(dll), standardOutput_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    // A service has no standard output. This program's C runtime keeps the handle that it started with.
    SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    sessionPatch_ =
        REDIRECT(dll, GetTokenInformation, [](auto real, HANDLE token, auto kind, void* out, auto... rest) {
            const BOOL read = real(token, kind, out, rest...);
            if (read && kind == TokenSessionId)
                *static_cast<DWORD*>(out) = IsImpersonation(token) ? t_session : 0;
            return read;
        });
}

Spooler::~Spooler() {
    if (loaded_) Unload();
    SetStdHandle(STD_OUTPUT_HANDLE, standardOutput_);
}

void Spooler::EnableTrace(const std::filesystem::path& file, DWORD mask) {
    registry.Set(kSettingsKey, L"DebugFile", RegValue::Text(file.wstring()));
    registry.Set(kSettingsKey, L"DebugMode", RegValue::Number(mask));
}

Result Spooler::Initialize() {
    const auto entry = FindExport<decltype(&InitializePrintMonitor2)>(dll, "InitializePrintMonitor2");
    return Call([&] {
        const MONITOR2* answer = entry(&registry.init, &monitor);
        if (answer) table = answer;
        return answer;
    });
}

std::wstring Spooler::Unload() {
    std::wstring last;
    const Patch listen = REDIRECT(dll, OutputDebugStringW, [&](auto, const wchar_t* text) { last = text; });
    loaded_ = false;
    FreeLibrary(dll);
    return last;
}

HANDLE Spooler::OpenPort(std::wstring name) const {
    HANDLE port = nullptr;
    return table->pfnOpenPort(monitor, name.data(), &port) ? port : nullptr;
}

Result Spooler::Start(HANDLE port, DWORD job, std::optional<DWORD> session) {
    Job details = queue.Describe(job);
    t_session = session.value_or(details.session);
    DOC_INFO_1W document = {details.document.data(), nullptr, details.datatype.data()};
    ImpersonateSelf(SecurityImpersonation);
    const Result result = Call(table->pfnStartDocPort, port, details.printer.data(), job, 1,
                               reinterpret_cast<BYTE*>(&document));
    RevertToSelf();
    return result;
}

Result Spooler::Write(HANDLE port, std::string_view data, DWORD* written) const {
    DWORD count = 0;
    auto* bytes = reinterpret_cast<BYTE*>(const_cast<char*>(data.data()));
    const Result result = Call(table->pfnWritePort, port, bytes, static_cast<DWORD>(data.size()), &count);
    if (written) *written = count;
    return result;
}

Result Spooler::End(HANDLE port) const {
    return Call(table->pfnEndDocPort, port);
}

Result Spooler::Print(HANDLE port, DWORD job, std::string_view data, size_t writeSize) {
    Result result = Start(port, job);
    if (!result) return result;
    while (result && !data.empty()) {
        DWORD written = 0;
        result = Write(port, data.substr(0, writeSize), &written);
        data.remove_prefix(written);
    }
    const Result end = End(port);
    return result ? end : result;
}

}  // namespace standin
