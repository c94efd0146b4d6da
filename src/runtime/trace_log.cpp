#include "runtime/trace_log.h"

#include <algorithm>
#include <cstdio>

#include "runtime/event_log.h"
#include "runtime/hex_dump.h"
#include "runtime/text.h"
#include "runtime/trace_file.h"
#include "runtime/trace_memory.h"
#include "runtime/trace_mutex.h"

namespace {

constexpr std::wstring_view kHexMarker = L"%%Hex%%";
constexpr std::wstring_view kLineEnd = L"\r\n";
constexpr DWORD kMutexWaitMs = 30000;
constexpr size_t kStackUnits = 1024;
constexpr int kLongMessage = 512;

struct TraceCall {
    const wchar_t* tag;
    const wchar_t* format;
    va_list arguments;
    const BYTE* hexData = nullptr;
    DWORD hexLength = 0;  // not 0 only in a call that dumps data
};

// Reports the thread's last error and answers false, since the line is lost.
bool Report(const wchar_t* format) {
    ReportEventLog(format, 0, EVLOG_FORMAT_ARGS, GetLastError());
    return false;
}

// Decides by the mask whether the call is written, and finds the data of a hex call.
bool Admit(TraceCall& call) {
    const DWORD mask = g_dwDebugMode;
    if (!call.format) return mask & KVDBG_CALLS;
    if (!(mask & KVDBG_HEX_DUMP) || !std::wstring_view(call.format).starts_with(kHexMarker)) {
        return mask & KVDBG_MESSAGES;
    }
    va_list arguments;
    va_copy(arguments, call.arguments);
    call.hexData = va_arg(arguments, const BYTE*);
    call.hexLength = va_arg(arguments, DWORD);
    va_end(arguments);
    return true;
}

// The text of one line. An ordinary one needs no heap.
class TraceLine {
public:
    explicit TraceLine(const TraceCall& call) : call_(call) {}

    bool Allocate() {
        if (call_.hexLength != 0) {
            hexSize_ = (size_t{call_.hexLength} + 52) * 5;
            hex_ = AllocTraceArray<char>(hexSize_);
            return hex_ && MoveToHeap(2 * hexSize_ + 10, 2 * hexSize_ + 270);
        }
        if (!call_.format) return true;
        const int length = _vscwprintf(call_.format, call_.arguments);
        if (length >= 0 && length < kLongMessage) return true;
        const size_t units = ptrdiff_t{length} + kLongMessage;
        return MoveToHeap(units, units);
    }

    bool Build() {
        // However much is cut from it, a line keeps its end.
        const std::span<wchar_t> text = line_.first(line_.size() - kLineEnd.size());
        SYSTEMTIME now;
        GetLocalTime(&now);
        FormatText(text, L"%02lu:%02lu:%02lu:%03lu  %02lu.%02lu.%02lu  %5lu  %-40s", now.wHour, now.wMinute,
                   now.wSecond, now.wMilliseconds, now.wDay, now.wMonth, now.wYear, GetCurrentThreadId(),
                   OrEmpty(call_.tag));
        if (call_.format) {
            FormatTextV(message_, call_.format + (hex_ ? kHexMarker.size() : 0), call_.arguments);
            AppendText(text, TextIn(message_));
        }
        if (hex_ && !AppendHexDump(text)) return false;
        AppendText(line_, kLineEnd);
        return true;
    }

    const wchar_t* Text() const { return line_.data(); }

private:
    bool MoveToHeap(size_t messageUnits, size_t lineUnits) {
        heapMessage_ = AllocTraceArray<wchar_t>(messageUnits);
        if (heapMessage_) heapLine_ = AllocTraceArray<wchar_t>(lineUnits);
        if (!heapLine_) return false;
        message_ = {heapMessage_.get(), messageUnits};
        line_ = {heapLine_.get(), lineUnits};
        return true;
    }

    bool AppendHexDump(std::span<wchar_t> text) {
        DWORD produced = 0;
        if (!CreateHexOutput(hex_.get(), hexSize_, call_.hexData, call_.hexLength, &produced)) {
            return Report(L"CreateHexOutput failed: %lu");
        }
        std::copy_n(hex_.get(), produced, message_.begin());
        AppendText(text, TextIn(message_));
        return true;
    }

    const TraceCall& call_;
    wchar_t stackMessage_[kStackUnits] = {};
    wchar_t stackLine_[kStackUnits] = {};
    TracePtr<wchar_t> heapMessage_;
    TracePtr<wchar_t> heapLine_;
    TracePtr<char> hex_;
    size_t hexSize_ = 0;
    std::span<wchar_t> message_ = stackMessage_;
    std::span<wchar_t> line_ = stackLine_;
};

bool HoldToSizeLimit(UniqueHandle& file, const wchar_t* name) {
    const DWORD size = GetFileSize(file.get(), nullptr);
    if (size == INVALID_FILE_SIZE) return Report(L"GetFileSize failed: %lu");
    const DWORD thousands = (g_dwDebugMode & KVDBG_SIZE_LIMIT_MASK) >> 16;
    const DWORD limit = thousands != 0 ? thousands * 1000 : 2000;
    if (size <= limit) return true;

    HANDLE handle = file.release();
    if (!FileResize(&handle, name, size, limit)) return Report(L"FileResize failed: %lu");
    file.reset(handle);
    return true;
}

bool WriteToFile(TraceLine& line) {
    wchar_t name[kSettingPathUnits];
    GetTraceFileName(name);
    // No write sharing: a writer that gave up on the mutex fails here instead of mixing its bytes in.
    UniqueHandle file = OpenTraceFile(name, FILE_SHARE_READ);
    if (!file) return Report(L"CreateFile failed: %lu");
    if ((g_dwDebugMode & KVDBG_LIMIT_SIZE) && !HoldToSizeLimit(file, name)) return false;
    if (!line.Build()) return false;
    AppendTraceLine(file.get(), line.Text());
    return true;
}

bool Write(const TraceCall& call) {
    TraceLine line(call);
    if (!line.Allocate()) return Report(L"AllocSplMemKvDbg failed: %lu");

    const UniqueHandle mutex(CreateMutexWithAllAccess(TRUE, g_szDbgMutexName));
    if (!mutex) return Report(L"CreateMutexWithAllAccess failed: %lu");
    const ScopeExit unlock([&] { ReleaseMutex(mutex.get()); });
    // After a time-out the line is tried without the mutex: a stuck writer must not stop the printing.
    if (GetLastError() == ERROR_ALREADY_EXISTS &&
        WaitForSingleObject(mutex.get(), kMutexWaitMs) == WAIT_FAILED) {
        return Report(L"CreateMutex failed: %lu");
    }
    return WriteToFile(line);
}

}  // namespace

void KvDbgPrint(const wchar_t* tag, const wchar_t* format, ...) {
    const auto lastError = KeepLastError();
    TraceCall call = {.tag = tag, .format = format, .arguments = {}};
    va_start(call.arguments, format);
    if (Admit(call)) Write(call);
    va_end(call.arguments);
}
