// Prints one document through the shipped DLL, down both roads, and compares what arrives.
//
//     demo FOLDER [FILE]
#include <fcntl.h>
#include <io.h>

#include <fstream>
#include <iostream>

#include "standins/classic_client.h"
#include "standins/farrowlink_client.h"
#include "standins/files.h"
#include "standins/spooler.h"

using namespace standin;
namespace fs = std::filesystem;

namespace {

class Demo {
public:
    Demo(const fs::path& folder, const fs::path& file)
        : folder_(folder), name_(file.filename()), document_(LoadFile(file)) {
        // Left relative, since the monitor takes a trace path of at most 139 characters.
        spooler_.EnableTrace(folder / "trace.log", 0x3);
        if (!spooler_.Initialize()) throw std::runtime_error("the monitor did not start");
        std::cout << "document      " << name_.string() << ", " << document_.size() << " bytes\n";
    }

    bool PrintClassic() {
        const DWORD job = Print("classic", L"Office#ws17:42", {});
        if (classic_.connections.empty()) return false;
        const ClassicConnection& client = classic_.connections.back();
        std::cout << "  client      " << fs::path(client.address).string() << ", id "
                  << client.command.c_str() << ", through " << client.bridge << ".dll\n"
                  << "  packets     " << client.packets << ", " << client.document.size()
                  << " bytes compressed to " << client.compressedBytes << "\n";
        return Compare(job, client.document, "received-classic");
    }

    bool PrintPassThrough() {
        const DWORD job = Print("pass-through", L"Office PDF", {{L"PortType", RegValue::Number(1)}});
        if (farrowlink_.connections.empty()) return false;
        const FarrowlinkConnection& client = farrowlink_.connections.back();
        std::cout << "  client      session " << client.session << ", through zel_rdpvcbridge.dll\n"
                  << "  chunks      " << client.chunkSizes.size() << ", " << client.document.size()
                  << " bytes\n";
        return Compare(job, client.document, "received-pass-through");
    }

    void Finish() {
        spooler_.table->pfnShutdown(spooler_.monitor);
        std::cout << "unloaded      " << fs::path(spooler_.Unload()).string() << "trace log     "
                  << (folder_ / "trace.log").generic_string() << "\n";
    }

private:
    DWORD Print(const char* road, const std::wstring& printer, PrinterData data) {
        std::cout << road << " road\n  printer     " << fs::path(printer).string() << "\n";
        spooler_.queue.SetPrinter(printer, std::move(data));
        const DWORD job = spooler_.queue.Submit({.printer = printer, .document = name_.wstring()});
        const Result result = spooler_.Print(spooler_.OpenPort(L"KVQZ:"), job, document_);
        if (!result) std::cout << "  failed      with error " << result.error << "\n";
        return job;
    }

    bool Compare(DWORD job, const std::string& received, const char* fileName) {
        const fs::path file = folder_ / fileName;
        SaveFile(file, received);
        const bool sent = spooler_.queue.StateOf(job) == JobState::Sent;
        const bool equal = LoadFile(file) == document_;
        std::cout << "  job " << job << "       " << (sent ? "marked as sent to the printer" : "NOT SENT")
                  << "\n"
                  << "  received    " << file.generic_string() << (equal ? ", equal to" : ", DIFFERENT FROM")
                  << " the input\n";
        return sent && equal;
    }

    fs::path folder_;
    fs::path name_;
    std::string document_;
    ClassicClient classic_;
    FarrowlinkClient farrowlink_;
    Spooler spooler_;
};

bool Run(const fs::path& folder, fs::path file) {
    fs::create_directories(folder);
    fs::remove(folder / "trace.log");
    if (file.empty()) {
        file = folder / "sample.txt";
        SaveFile(file, MakeDocument(200'000));
    }
    if (!std::ifstream(file)) throw std::runtime_error("cannot read the file '" + file.string() + "'");

    Demo demo(folder, file);
    const bool classic = demo.PrintClassic();
    const bool passThrough = demo.PrintPassThrough();
    demo.Finish();
    return classic && passThrough;
}

}  // namespace

int wmain(int count, wchar_t** arguments) try {
    _setmode(_fileno(stdout), _O_BINARY);
    if (count != 2 && count != 3) throw std::runtime_error("usage: demo FOLDER [FILE]");
    return Run(arguments[1], count == 3 ? arguments[2] : L"") ? 0 : 1;
} catch (const std::exception& problem) {
    std::cerr << "demo: " << problem.what() << "\n";
    return 2;
}
