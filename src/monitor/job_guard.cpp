#include "monitor/job_guard.h"

#include "runtime/crash_dump.h"

LONG StartDocPortExceptionFilter(EXCEPTION_POINTERS* exception) {
    constexpr wchar_t kTag[] = L"Exception record";
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    const CONTEXT& context = *exception->ContextRecord;
    KvDbgPrint(kTag, L"Type: %08X Address: %.8x", record.ExceptionCode, record.ExceptionAddress);
    KvDbgPrint(kTag, L"ContextFlag: %08x", context.ContextFlags);
    KvDbgPrint(kTag, L"RAX: %08X\tRBX: %08X", context.Rax, context.Rbx);
    KvDbgPrint(kTag, L"RCX: %08X\tRDX: %08X", context.Rcx, context.Rdx);
    KvDbgPrint(kTag, L"RSP: %08X\tRBP: %08X", context.Rsp, context.Rbp);
    KvDbgPrint(kTag, L"RSI: %08X\tRDI: %08X", context.Rsi, context.Rdi);
    KvDbgPrint(kTag, L"RIP: %08X", context.Rip);
    Dump(exception, g_szDumpDir);
    return EXCEPTION_EXECUTE_HANDLER;
}
