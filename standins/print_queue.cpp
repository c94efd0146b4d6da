#include "standins/print_queue.h"

#include <algorithm>

#include "standins/bridge_link.h"

namespace standin {

PrintQueue::PrintQueue(HMODULE module) {
    patches_ = {
        REDIRECT(module, OpenPrinterW,
                 [this](auto, auto name, auto printer, auto) { return Open(name, printer); }),
        REDIRECT(module, ClosePrinter, [this](auto, auto printer) { return Close(printer); }),
        REDIRECT(module, GetPrinterDataW, [this](auto, auto... arguments) { return GetData(arguments...); }),
        REDIRECT(module, GetJobW, [this](auto, auto... arguments) { return GetRecord(arguments...); }),
        REDIRECT(module, SetJobW,
                 [this](auto, auto printer, auto id, auto, auto, auto command) {
                     return Control(printer, id, command);
                 }),
    };
}

void PrintQueue::SetPrinter(const std::wstring& name, PrinterData data) {
    const std::scoped_lock lock(mutex_);
    printers_[name] = std::move(data);
}

DWORD PrintQueue::Submit(Job job) {
    const std::scoped_lock lock(mutex_);
    const DWORD id = jobs_.size() + 1;
    jobs_[id].job = std::move(job);
    return id;
}

Job PrintQueue::Describe(DWORD id) const {
    const std::scoped_lock lock(mutex_);
    return jobs_.at(id).job;
}

JobState PrintQueue::StateOf(DWORD id) const {
    const std::scoped_lock lock(mutex_);
    return jobs_.at(id).state;
}

size_t PrintQueue::OpenPrinters() const {
    const std::scoped_lock lock(mutex_);
    return handles_.size();
}

int PrintQueue::Misuses() const {
    const std::scoped_lock lock(mutex_);
    return misuses_;
}

bool PrintQueue::IsOpen(HANDLE printer) {
    if (!handles_.contains(printer)) ++misuses_;
    return handles_.contains(printer);
}

PrintQueue::Entry* PrintQueue::FindJob(HANDLE printer, DWORD id) {
    if (!IsOpen(printer)) return nullptr;
    const auto entry = jobs_.find(id);
    if (entry != jobs_.end() && entry->second.job.printer == handles_[printer]) return &entry->second;
    ++misuses_;
    return nullptr;
}

BOOL PrintQueue::Open(const wchar_t* name, HANDLE* printer) {
    const std::scoped_lock lock(mutex_);
    *printer = nullptr;
    if (!printers_.contains(name)) return Fail(ERROR_INVALID_PRINTER_NAME);
    *printer = reinterpret_cast<HANDLE>(++lastHandle_);
    handles_[*printer] = name;
    return TRUE;
}

BOOL PrintQueue::Close(HANDLE printer) {
    const std::scoped_lock lock(mutex_);
    SetLastError(ERROR_SUCCESS);  // as any call may, and a monitor must not let that hide its own error
    return IsOpen(printer) ? handles_.erase(printer) : Fail(ERROR_INVALID_HANDLE);
}

DWORD PrintQueue::GetData(HANDLE printer, const wchar_t* name, DWORD* type, BYTE* data, DWORD size,
                          DWORD* needed) {
    const std::scoped_lock lock(mutex_);
    if (!IsOpen(printer)) return ERROR_INVALID_HANDLE;
    const PrinterData& values = printers_[handles_[printer]];
    if (!values.contains(name)) return ERROR_FILE_NOT_FOUND;
    const RegValue& value = values.at(name);
    *type = value.type;
    *needed = value.bytes.size();
    if (*needed > size) return ERROR_MORE_DATA;
    std::fill_n(data, size, 'x');  // nothing is promised of the bytes behind the value
    std::ranges::copy(value.bytes, data);
    return ERROR_SUCCESS;
}

BOOL PrintQueue::GetRecord(HANDLE printer, DWORD id, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) {
    const std::scoped_lock lock(mutex_);
    const Entry* entry = FindJob(printer, id);
    if (!entry || level != 2) return Fail(ERROR_INVALID_PARAMETER);
    const Job& job = entry->job;
    const std::pair<LPWSTR JOB_INFO_2W::*, std::wstring> texts[] = {
        {&JOB_INFO_2W::pDocument, job.document},
        {&JOB_INFO_2W::pUserName, job.user},
        {&JOB_INFO_2W::pDriverName, job.driver},
        {&JOB_INFO_2W::pDatatype, job.datatype},
        {&JOB_INFO_2W::pPrintProcessor, L"winprint"}};
    *needed = sizeof(JOB_INFO_2W) + sizeof(DEVMODEW);
    for (const auto& [field, text] : texts) *needed += (text.size() + 1) * sizeof(wchar_t);
    if (*needed > size) return Fail(ERROR_INSUFFICIENT_BUFFER);

    auto* record = new (buffer) JOB_INFO_2W();
    auto* devmode = new (record + 1) DEVMODEW(job.devmode.value_or(DEVMODEW()));
    record->JobId = id;
    record->pDevMode = job.devmode ? devmode : nullptr;
    auto* next = reinterpret_cast<wchar_t*>(devmode + 1);
    for (const auto& [field, text] : texts) {
        record->*field = next;
        next = std::copy_n(text.c_str(), text.size() + 1, next);
    }
    return TRUE;
}

BOOL PrintQueue::Control(HANDLE printer, DWORD id, DWORD command) {
    const std::scoped_lock lock(mutex_);
    Entry* entry = FindJob(printer, id);
    if (!entry) return Fail(ERROR_INVALID_PARAMETER);
    if (entry->state == JobState::Sent) ++misuses_;
    if (command == JOB_CONTROL_DELETE && refuseDeletion) return Fail(ERROR_ACCESS_DENIED);
    if (command == JOB_CONTROL_DELETE) entry->state = JobState::Deleted;
    if (command == JOB_CONTROL_SENT_TO_PRINTER) entry->state = JobState::Sent;
    return TRUE;
}

}  // namespace standin
