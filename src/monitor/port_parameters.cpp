#include "monitor/port_parameters.h"

#include <algorithm>
#include <optional>

#include "monitor/scan_format.h"
#include "platform/errors.h"
#include "platform/machine_guard.h"
#include "platform/spooler_api.h"
#include "runtime/text.h"
#include "runtime/trace_log.h"

namespace {

constexpr wchar_t kTag[] = L"GetPortParametersFromRegistry";
constexpr DWORD kMissingArgument = 0x020C0057;
constexpr DWORD kScanFailed = 0x820EEA69;

struct PrinterData {
    static constexpr DWORD kMostBytes = 512;
    DWORD type = REG_NONE;
    wchar_t text[kMostBytes / sizeof(wchar_t) + 1] = {};  // ends within the bytes that were returned
    uint8_t firstByte = 0;
};

std::optional<PrinterData> ReadPrinterData(HANDLE printer, const wchar_t* name) {
    PrinterData data;
    auto* bytes = reinterpret_cast<BYTE*>(data.text);
    DWORD size = 0;
    const DWORD error = GetPrinterDataW(printer, const_cast<wchar_t*>(name), &data.type, bytes,
                                        PrinterData::kMostBytes, &size);
    if (error != ERROR_SUCCESS) {
        TRACE(kTag, L"Couldn't retrieve %s (%p)", name, ULONG_PTR{error});
        return std::nullopt;
    }
    if (size != 0) data.firstByte = bytes[0];
    data.text[std::min(size, PrinterData::kMostBytes) / sizeof(wchar_t)] = L'\0';
    return data;
}

void ReadText(HANDLE printer, const wchar_t* name, const wchar_t* fallback, wchar_t* output, size_t limit) {
    const auto data = ReadPrinterData(printer, name);
    if (data) TRACE(kTag, L"%s: %s", name, data->text);
    const std::wstring_view text = data ? data->text : fallback;
    if (output && text.size() < limit) PlaceText(output, text);
}

void ReadPortType(HANDLE printer, uint8_t* portType) {
    const auto data = ReadPrinterData(printer, L"PortType");
    if (!data) return;
    if (data->type != REG_DWORD) return TRACE(kTag, L"PortType has an invalid data type (%d)", data->type);
    if (!portType) return;
    *portType = data->firstByte;
    TRACE(kTag, L"PortType: %d", *portType);
}

bool ScanGuarded(const wchar_t* printerName, const wchar_t* format, wchar_t* field1, wchar_t* field2) {
    return FalseOnException(
        [=] { return RunGuarded([=] { ScanFormat(printerName, format, field1, field2); }, HandleQuietly); });
}

}  // namespace

DWORD GetPortParametersFromRegistry(HANDLE printer, const wchar_t* printerName, const wchar_t* format,
                                    wchar_t* address, wchar_t* clientId, DWORD clientIdMax,
                                    uint8_t* portType) {
    if (!printerName || !format) return kMissingArgument;
    const size_t fieldSize = BytesWithNul(printerName) + sizeof(wchar_t);
    const LocalPtr<wchar_t> field1(static_cast<wchar_t*>(LocalAlloc(LPTR, fieldSize)));
    const LocalPtr<wchar_t> field2(static_cast<wchar_t*>(LocalAlloc(LPTR, fieldSize)));
    if (!field1 || !field2) return kScanFailed;

    TRACE(kTag, L"Formatstring: %s", format);
    TRACE(kTag, L"Searchstring: %s", printerName);
    if (!ScanGuarded(printerName, format, field1.get(), field2.get())) return kScanFailed;

    ReadText(printer, L"KVAddr", field1.get(), address, kAddressUnits - 1);
    ReadText(printer, L"KVID", field2.get(), clientId, clientIdMax);
    ReadPortType(printer, portType);
    return ERROR_SUCCESS;
}
