// A print spooler that hosts the shipped KVQZMon.dll and drives jobs through its function table alone.
#pragma once

#include <filesystem>

#include "standins/print_queue.h"

namespace standin {

// What a call of the monitor answered.
struct Result {
    // The last error before every call.
    static constexpr DWORD kUntouched = 0xDEAD;

    BOOL ok;
    DWORD error;
    explicit operator bool() const { return ok; }
};

std::filesystem::path ShippedDll();

// One at a time in a process. Jobs of different ports may run on different threads.
class Spooler {
public:
    // Loads the DLL. Settings, ports and patches can be put in place before Initialize.
    explicit Spooler(const std::filesystem::path& path = ShippedDll());
    ~Spooler();

    void AddPort(const std::wstring& name) { registry.CreateKey(PortKey(name)); }
    static std::wstring PortKey(const std::wstring& name) { return kMonitorKey + L"\\Ports\\" + name; }
    void EnableTrace(const std::filesystem::path& file, DWORD mask);

    Result Initialize();

    // Unloads the DLL without a Shutdown, and returns the last thing that it told the debugger.
    std::wstring Unload();

    // Null when the monitor refuses.
    HANDLE OpenPort(std::wstring name) const;

    // Impersonates the job's user, or one in another session.
    Result Start(HANDLE port, DWORD job, std::optional<DWORD> session = {});
    Result Write(HANDLE port, std::string_view data, DWORD* written = nullptr) const;
    Result End(HANDLE port) const;

    // A whole job as a spooler runs it: a job that has started is always ended. Answers the first failure.
    Result Print(HANDLE port, DWORD job, std::string_view data, size_t writeSize = 0x10000);

    template <class Function, class... Arguments>
    static Result Call(Function function, Arguments... arguments) {
        SetLastError(Result::kUntouched);
        const BOOL ok = !!function(arguments...);
        return {ok, GetLastError()};
    }

    const HMODULE dll;
    PrivateRegistry registry;
    PrintQueue queue;
    const MONITOR2* table = nullptr;
    HANDLE monitor = nullptr;

private:
    bool loaded_ = true;
    HANDLE standardOutput_;
    Patch sessionPatch_;
};

}  // namespace standin
