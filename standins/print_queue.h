// The spooler's printers and jobs, and the functions through which a monitor reaches them.
#pragma once

#include <map>
#include <mutex>

#include "standins/private_registry.h"

namespace standin {

using PrinterData = std::map<std::wstring, RegValue>;

struct Job {
    std::wstring printer;
    std::wstring document = L"report";
    std::wstring user = L"alice";
    std::wstring driver = L"Generic";
    std::wstring datatype = L"RAW";
    std::optional<DEVMODEW> devmode = {};
    DWORD session = 2;  // of its user; 1 is the console
};

enum class JobState { Queued, Sent, Deleted };

// Safe for threads.
class PrintQueue {
public:
    // From now on, module's calls of OpenPrinterW, ClosePrinter, GetPrinterDataW, GetJobW and SetJobW come
    // here.
    explicit PrintQueue(HMODULE module);

    // Adds a printer, or replaces its data.
    void SetPrinter(const std::wstring& name, PrinterData data = {});

    DWORD Submit(Job job);
    Job Describe(DWORD id) const;
    JobState StateOf(DWORD id) const;
    size_t OpenPrinters() const;

    // Calls with a printer handle that is not open, for a job of another printer, or for one already sent.
    int Misuses() const;

    bool refuseDeletion = false;

private:
    struct Entry {
        Job job;
        JobState state = JobState::Queued;
    };

    BOOL Open(const wchar_t* name, HANDLE* printer);
    BOOL Close(HANDLE printer);
    DWORD GetData(HANDLE printer, const wchar_t* name, DWORD* type, BYTE* data, DWORD size, DWORD* needed);
    BOOL GetRecord(HANDLE printer, DWORD id, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);
    BOOL Control(HANDLE printer, DWORD id, DWORD command);
    bool IsOpen(HANDLE printer);
    Entry* FindJob(HANDLE printer, DWORD id);

    mutable std::mutex mutex_;
    std::map<std::wstring, PrinterData> printers_;
    std::map<HANDLE, std::wstring> handles_;
    std::map<DWORD, Entry> jobs_;
    ULONG_PTR lastHandle_ = 0x1000;
    int misuses_ = 0;
    std::vector<Patch> patches_;
};

}  // namespace standin
