// For the runtime services, which are linked into the test program itself.
#pragma once

#include "runtime/counted_heap.h"
#include "runtime/text.h"
#include "runtime/trace_settings.h"
#include "tests/support/scratch.h"

class RuntimeTest : public ScratchTest {
protected:
    RuntimeTest() {
        g_dwDebugMode = KVDBG_CALLS | KVDBG_MESSAGES;
        g_hInstance = self;
        g_uLogHeaderId = 501;
        g_szDbgMutexName = mutexName.c_str();
        CopyText(g_szDebugFile, traceFile.wstring());
    }

    ~RuntimeTest() override {
        g_dwDebugMode = 0;
        EXPECT_EQ(g_cAllocatedBlocks, 0u);
        EXPECT_EQ(g_cbAllocated, 0u);
    }

    std::string Trace() const { return LoadFile(traceFile); }

    const HMODULE self = GetModuleHandleW(nullptr);
    const std::wstring mutexName = L"Global\\" + folder.filename().wstring();
};
