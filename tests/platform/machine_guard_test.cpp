#include "platform/machine_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

std::vector<DWORD> g_seen;

LONG Handle(EXCEPTION_POINTERS* exception) {
    g_seen.push_back(exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

void Crash() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 0;
}

TEST(MachineGuard, TheInnermostWillingGuardCatchesACrashAndNoneSeesACppException) {
    g_seen.clear();
    EXPECT_TRUE(RunGuarded([] { EXPECT_FALSE(RunGuarded(Crash, Handle)); }, Handle));
    const ExceptionFilter decline = [](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_CONTINUE_SEARCH; };
    EXPECT_FALSE(RunGuarded([=] { static_cast<void>(RunGuarded(Crash, decline)); }, Handle));
    EXPECT_THROW(static_cast<void>(RunGuarded([] { throw std::range_error("passes"); }, Handle)),
                 std::range_error);
    EXPECT_EQ(g_seen, std::vector<DWORD>(2, EXCEPTION_ACCESS_VIOLATION));
}

}  // namespace
