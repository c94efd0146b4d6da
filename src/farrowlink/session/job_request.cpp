#include "farrowlink/session/job_request.h"

#include <cstring>
#include <vector>

#include "farrowlink/protocol/wire.h"
#include "farrowlink/session/diagnostics.h"
#include "platform/spooler_api.h"
#include "runtime/counted_heap.h"
#include "runtime/trace_log.h"

namespace {

constexpr wchar_t kTag[] = L"ApplyJobSpecsToRequest";

struct PrintSetting {
    DWORD fieldBit;
    size_t offset;  // of its 16 bits in DEVMODEW
    uint8_t tag;
    const wchar_t* traceFormat;
};

// In their order on the wire.
constexpr PrintSetting kPrintSettings[] = {
    {DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation), JobStartTag::dmOrientation,
     L"Has orientation value: %d\n"},
    {DM_PAPERSIZE, offsetof(DEVMODEW, dmPaperSize), JobStartTag::dmPaperSize, L"Has paperSize value: %d\n"},
    {DM_PAPERLENGTH, offsetof(DEVMODEW, dmPaperLength), JobStartTag::dmPaperLength,
     L"Has paperLen value: %d\n"},
    {DM_PAPERWIDTH, offsetof(DEVMODEW, dmPaperWidth), JobStartTag::dmPaperWidth,
     L"Has paperWidth value: %d\n"},
    {DM_COPIES, offsetof(DEVMODEW, dmCopies), JobStartTag::dmCopies, L"Has copies value: %d\n"},
    {DM_PRINTQUALITY, offsetof(DEVMODEW, dmPrintQuality), JobStartTag::dmPrintQuality,
     L"Has printQual value: %d\n"},
    {DM_COLOR, offsetof(DEVMODEW, dmColor), JobStartTag::dmColor, L"Has color value: %d\n"},
    {DM_DUPLEX, offsetof(DEVMODEW, dmDuplex), JobStartTag::dmDuplex, L"Has duplex value: %d\n"},
};

// The answer points into buffer.
const JOB_INFO_2W* ReadJobRecord(HANDLE printer, DWORD jobId, std::vector<BYTE>& buffer) {
    DWORD needed = 0;
    if (!GetJobW(printer, jobId, 2, nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        TRACE(kTag, L"Failed to get job (1st call). Last error: %d\n", GetLastError());
        return nullptr;
    }
    buffer.resize(size_t{needed} + 4096);  // the record can grow between the two calls
    if (!GetJobW(printer, jobId, 2, buffer.data(), buffer.size(), &needed)) {
        TRACE(kTag, L"Failed to get job (2nd call). Last error: %d\n", GetLastError());
        return nullptr;
    }
    const auto* record = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
    if (record->JobId == jobId) return record;
    TRACE(kTag, L"Internal error, job does not match requested one: requested id: %d, got instead %d\n",
          jobId, record->JobId);
    return nullptr;
}

// As many whole characters as a string parameter holds.
uint16_t FittingLength(const char* utf8) {
    size_t length = strnlen(utf8, Protocol::kMaxPayloadLength);
    while ((utf8[length] & 0xC0) == 0x80) --length;
    return length;
}

}  // namespace

bool ApplyJobSpecsToRequest(HANDLE printer, DWORD jobId, CJobStartReq& request) {
    TRACE(kTag, L"printerHandle: 0x%08x, jobId: 0x%08x\n", printer, jobId);
    std::vector<BYTE> buffer;
    const JOB_INFO_2W* record = ReadJobRecord(printer, jobId, buffer);
    if (!record) return false;

    Protocol::CParamSet& parameters = request.message->paramSet;
    const SplPtr<char> name(AllocSplStrToUTF8(record->pDocument));
    parameters.SetString(JobStartTag::DocumentName, name.get(), name ? FittingLength(name.get()) : 0);
    parameters.SetInt8(JobStartTag::Type, 0);
    parameters.SetInt32(JobStartTag::JobId, static_cast<int>(jobId));
    ApplyDevmodeDataToToRequest(record->pDevMode, request);

    if (request.IsValid()) return true;
    LogCommandDetails(request);
    return false;
}

bool ApplyDevmodeDataToToRequest(const DEVMODEW* devmode, CJobStartReq& request) {
    constexpr wchar_t kDevmodeTag[] = L"ApplyDevmodeDataToToRequest";
    if (!devmode) {
        TRACE(kDevmodeTag, L"could not apply DEVMODE data to request, because it's null\n");
        return false;
    }
    for (const PrintSetting& setting : kPrintSettings) {
        if (!(devmode->dmFields & setting.fieldBit)) continue;
        short value = 0;
        std::memcpy(&value, reinterpret_cast<const BYTE*>(devmode) + setting.offset, sizeof value);
        TRACE(kDevmodeTag, setting.traceFormat, value);
        request.message->paramSet.SetInt16(setting.tag, value);
    }
    return true;
}
