#include <cstring>
#include <thread>

#include "tests/support/runtime_test.h"

namespace {

using CountedHeap = RuntimeTest;

DWORD SizeOf(const void* block) {
    return static_cast<const DWORD*>(block)[-2];
}

TEST_F(CountedHeap, BlocksAreZeroedCountedAndWiped) {
    size_t requested = 0;
    std::string freed;
    const Patch dirty = REDIRECT(self, HeapAlloc, [&](auto real, HANDLE heap, DWORD flags, SIZE_T size) {
        return std::memset(real(heap, flags, requested = size), 0xCC, size);
    });
    const Patch inspect = REDIRECT(self, HeapFree, [&](auto real, HANDLE heap, DWORD flags, void* block) {
        freed.assign(static_cast<char*>(block) + 8, 105);
        return real(heap, flags, block);
    });

    auto* block = static_cast<char*>(AllocSplMem(105));
    EXPECT_EQ(std::string(block, 105), std::string(105, '\0'));
    EXPECT_EQ(requested, 8u + 105 + 11);
    EXPECT_EQ(g_cbAllocated, 105u);
    EXPECT_EQ(g_cAllocatedBlocks, 1u);
    std::memset(block, 's', 105);
    EXPECT_TRUE(FreeSplMemAndClear(&block));
    EXPECT_EQ(freed, std::string(105, '\0'));
    EXPECT_FALSE(FreeSplMemAndClear(&block));
}

TEST_F(CountedHeap, RefusalsAreNullAndATraceLine) {
    EXPECT_TRUE(FreeSplMem(AllocSplMem(0)));
    EXPECT_TRUE(FreeSplMem(AllocSplMem(0x400000)));
    EXPECT_EQ(AllocSplMem(0x400001), nullptr);
    const Patch full = REDIRECT(self, HeapAlloc, FAILING(nullptr, 0));
    EXPECT_EQ(AllocSplStr(L"abc"), nullptr);
    EXPECT_THAT(Trace(), AllOf(HasSubstr("huge memory request: 0x00400001"),
                               HasSubstr("HeapAlloc failed. Request: 8")));
}

TEST_F(CountedHeap, StringCopiesHaveTheirEncodingsAndSizes) {
    const SplPtr<wchar_t> wide(AllocSplStr(L"a\u00E9"));
    const SplPtr<char> ansi(AllocSplStrToANSI(L"a\u00E9"));
    const SplPtr<char> utf8(AllocSplStrToUTF8(L"\u00E9\U0001F600"));
    const SplPtr<char> empty(AllocSplStrToUTF8(L""));
    const SplPtr<char> missing(AllocSplStrToANSI(nullptr));
    EXPECT_STREQ(wide.get(), L"a\u00E9");
    EXPECT_STREQ(ansi.get(), "a\xE9");
    EXPECT_STREQ(utf8.get(), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_STREQ(empty.get(), "");
    EXPECT_STREQ(missing.get(), "");
    EXPECT_THAT(
        (std::vector{SizeOf(wide.get()), SizeOf(ansi.get()), SizeOf(utf8.get()), SizeOf(missing.get())}),
        ElementsAre(6, 7, 17, 4));
    EXPECT_EQ(AllocSplStr(nullptr), nullptr);
    EXPECT_EQ(AllocSplStrToUTF8(nullptr), nullptr);
}

TEST_F(CountedHeap, CountersSurviveManyThreads) {
    const DWORD serial = g_dwAllocSerial;
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 8; ++thread) {
        threads.emplace_back([] {
            for (int round = 0; round < 20000; ++round) FreeSplMem(AllocSplMem(round % 64));
        });
    }
    threads.clear();
    EXPECT_EQ(g_dwAllocSerial - serial, 160000u);
}

}  // namespace
