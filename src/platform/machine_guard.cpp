#include "platform/machine_guard.h"

namespace {

// GCC throws and unwinds with the codes 0x20474343 to 0x22474343 ("GCC" in the low bytes).
bool IsCppException(DWORD code) {
    return (code & 0xFCFFFFFF) == 0x20474343;
}

}  // namespace

extern "C" {

bool MachineGuardThunk(void (*body)(void*), void* context, ExceptionFilter filter);

// frame is the thunk's stack pointer; the thunk keeps the caller's filter in its fifth slot.
LONG MachineGuardFilter(EXCEPTION_POINTERS* exception, const ExceptionFilter* frame) {
    if (IsCppException(exception->ExceptionRecord->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
    return frame[4](exception);
}
}

// __try { body(context); return true; } __except (MachineGuardFilter(...)) { return false; }
asm(R"(
    .text
    .globl MachineGuardThunk
    .seh_proc MachineGuardThunk
MachineGuardThunk:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    movq %r8, 32(%rsp)
    movq %rcx, %rax
    movq %rdx, %rcx
.Lguard_begin:
    call *%rax
    nop                     # keeps the return address inside the guarded range
.Lguard_end:
    movl $1, %eax
    addq $40, %rsp
    ret
.Lguard_caught:
    xorl %eax, %eax
    addq $40, %rsp
    ret
    .seh_handler __C_specific_handler, @except
    .seh_handlerdata
    .long 1
    .rva .Lguard_begin, .Lguard_end, MachineGuardFilter, .Lguard_caught
    .text
    .seh_endproc
)");

bool CallGuarded(void (*body)(void*), void* context, ExceptionFilter filter) {
    return MachineGuardThunk(body, context, filter);
}
