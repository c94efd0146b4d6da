// Measures the shipped DLL against bare loops that do the same work, with tracing off and clients that only
// acknowledge. Exits with 1 when a figure misses its limit.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <psapi.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>

#include "standins/classic_client.h"
#include "standins/farrowlink_client.h"
#include "standins/files.h"
#include "standins/find_export.h"
#include "standins/spooler.h"

using namespace standin;

namespace {

constexpr size_t kMiB = 1024 * 1024;
constexpr size_t kWriteSize = kMiB;
constexpr size_t kChunkSize = 65280;
constexpr int kRuns = 15;
constexpr wchar_t kClassicPrinter[] = L"Classic#ws1:1";
constexpr wchar_t kPassThroughPrinter[] = L"PDF";

void Require(bool condition) {
    if (!condition) throw std::runtime_error("a job failed");
}

class Bench {
public:
    Bench() {
        classic_.acknowledgeOnly = farrowlink_.acknowledgeOnly = true;
        Require(spooler_.Initialize().ok);
        spooler_.queue.SetPrinter(kClassicPrinter);
        spooler_.queue.SetPrinter(kPassThroughPrinter, {{L"PortType", RegValue::Number(1)}});
    }

    void Print(const wchar_t* printer, size_t size) {
        const HANDLE port = spooler_.OpenPort(L"KVQZ:");
        Require(spooler_.Start(port, spooler_.queue.Submit({.printer = printer})).ok);
        for (size_t offset = 0; offset < size; offset += kWriteSize)
            Require(spooler_.Write(port, At(offset, kWriteSize)).ok);
        Require(spooler_.End(port).ok);
        if (printer == kClassicPrinter)
            return Require(classic_.connections.back().packets == size / (2 * kMiB));
        const std::string& last = farrowlink_.connections.back().lastDataHead;
        Require(Field<size_t>(last, 10) + Field<WORD>(last, 20) == size);
    }

    void BareZlib(size_t size) {
        std::vector<Bytef> packet(compressBound(2 * kMiB));
        for (size_t offset = 0; offset < size; offset += 2 * kMiB) {
            uLong length = packet.size();
            const auto* piece = reinterpret_cast<const Bytef*>(At(offset, 2 * kMiB).data());
            Require(compress2(packet.data(), &length, piece, 2 * kMiB, 9) == Z_OK);
        }
    }

    // The data requests of a job, built in one reused buffer.
    void BareRequests(size_t size) {
        const HMODULE bridge = LoadLibraryW(L"zel_rdpvcbridge.dll");
        const auto write =
            FindExport<BOOL (*)(HANDLE, const void*, DWORD, DWORD*)>(bridge, "ZEL_VirtualChannelWrite");
        const auto read =
            FindExport<BOOL (*)(HANDLE, DWORD, void*, DWORD, DWORD*)>(bridge, "ZEL_VirtualChannelRead");
        const HANDLE channel = FindExport<HANDLE (*)(HANDLE, DWORD, const char*)>(
            bridge, "ZEL_VirtualChannelOpen")(nullptr, 2, "PELMIRV");

        // The header, the job's id, the position at 10, and the byte array with its length at 20.
        std::string request("\x10\x01\x02\x00\x0A\x01\x00\x00\x00\x13________\x1D\xFF__", 22);
        request.resize(22 + kChunkSize);
        for (size_t position = 0; position < size;) {
            const WORD length = std::min(kChunkSize, kWriteSize - position % kWriteSize);
            std::memcpy(&request[10], &position, 8);
            std::memcpy(&request[20], &length, 2);
            std::memcpy(&request[22], At(position, length).data(), length);
            char reply[1600];
            DWORD count = 0;
            Require(write(channel, request.data(), 22 + length, &count) &&
                    read(channel, 10000, reply, sizeof reply, &count));
            position += length;
        }
        FindExport<BOOL (*)(HANDLE)>(bridge, "ZEL_VirtualChannelClose")(channel);
        FreeLibrary(bridge);
    }

private:
    // A longer job repeats the document.
    std::string_view At(size_t offset, size_t size) const {
        return std::string_view(document_).substr(offset % document_.size(), size);
    }

    const std::string document_ = MakeDocument(16 * kMiB);
    ClassicClient classic_;
    FarrowlinkClient farrowlink_;
    Spooler spooler_;
};

double PeakMiB() {
    PROCESS_MEMORY_COUNTERS counters = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    if (counters.PeakWorkingSetSize == 0) throw std::runtime_error("the peak of memory cannot be read");
    return static_cast<double>(counters.PeakWorkingSetSize) / kMiB;
}

template <class Work>
double Seconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Figure {
    double measured;
    double reference;
    double result;
};

// The run with the median ratio.
template <class Measured, class Reference>
Figure CompareTimes(Measured measured, Reference reference) {
    std::vector<Figure> runs;
    for (int run = 0; run < kRuns; ++run) {
        const double bare = Seconds(reference);
        const double monitor = Seconds(measured);
        runs.push_back({monitor, bare, monitor / bare});
    }
    std::ranges::sort(runs, {}, &Figure::result);
    return runs[kRuns / 2];
}

// A process's peak never falls, so this can be measured only once, and before any larger use of memory.
Figure ComparePeaks(Bench& bench, const wchar_t* printer, size_t size) {
    bench.Print(printer, 16 * kMiB);
    const double small = PeakMiB();
    bench.Print(printer, size);
    const double large = PeakMiB();
    return {large, small, large - small};
}

bool Show(const char* what, const char* unit, Figure figure, const char* resultUnit, double limit) {
    const bool holds = figure.result <= limit;
    std::printf("%-46s %8.3f %-3s %8.3f %-3s %6.2f %-8s %5.2f  %s\n", what, figure.measured, unit,
                figure.reference, unit, figure.result, resultUnit, limit, holds ? "ok" : "MISSED");
    return holds;
}

}  // namespace

int main() try {
    _setmode(_fileno(stdout), _O_BINARY);
    Bench bench;
    const Figure passThroughPeak = ComparePeaks(bench, kPassThroughPrinter, 5120 * kMiB);
    const Figure classicPeak = ComparePeaks(bench, kClassicPrinter, 256 * kMiB);
    const Figure classic =
        CompareTimes([&] { bench.Print(kClassicPrinter, 8 * kMiB); }, [&] { bench.BareZlib(8 * kMiB); });
    const Figure passThrough = CompareTimes([&] { bench.Print(kPassThroughPrinter, 512 * kMiB); },
                                            [&] { bench.BareRequests(512 * kMiB); });

    std::printf("%-46s %8s %12s %10s %14s\n", "", "monitor", "against", "result", "limit");
    bool holds = Show("classic 8 MiB, against bare zlib", "s", classic, "times", 1.05);
    holds &= Show("pass-through 512 MiB, against a bare loop", "s", passThrough, "times", 2.5);
    holds &= Show("peak of pass-through 5 GiB, against 16 MiB", "MiB", passThroughPeak, "MiB more", 4);
    holds &= Show("peak of classic 256 MiB, against 16 MiB", "MiB", classicPeak, "MiB more", 4);
    return holds ? 0 : 1;
} catch (const std::exception& problem) {
    std::fprintf(stderr, "bench: %s\n", problem.what());
    return 2;
}
