#include "runtime/account_domain.h"
#include "runtime/file_version.h"
#include "tests/support/runtime_test.h"

namespace {

using Lookups = RuntimeTest;

TEST_F(Lookups, TheFileVersionIsTracedAndTheProductVersionPacked) {
    EXPECT_FALSE(LogFileVersion());
    const UniqueModule module(LoadLibraryW(PlaceLanguageDll("other_build", "KVQZMon.dll").c_str()));
    EXPECT_TRUE(LogFileVersion());
    EXPECT_THAT(Trace(), EndsWith("dwFileVersion: 9, 8, 1234, 5\r\n"));
    EXPECT_EQ(GetModuleProductVersion(module.get()), 0x1'0000'0001u);
    EXPECT_EQ(GetModuleProductVersion(nullptr), 0u);
}

TEST_F(Lookups, TheDomainOfALocalAccountIsTheComputer) {
    wchar_t computer[256];
    DWORD size = 256;
    ASSERT_TRUE(GetComputerNameW(computer, &size));
    wchar_t domain[256] = {};
    EXPECT_TRUE(GetTokenUserDomain(domain));
    EXPECT_STREQ(domain, computer);

    const Patch noProcessToken = REDIRECT(self, OpenProcessToken, FAILING(FALSE, ERROR_ACCESS_DENIED));
    EXPECT_FALSE(GetTokenUserDomain(domain));
    ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
    EXPECT_TRUE(GetTokenUserDomain(nullptr));
    RevertToSelf();
}

}  // namespace
