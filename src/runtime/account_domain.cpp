#include "runtime/account_domain.h"

#include "platform/owners.h"

namespace {

GlobalPtr<TOKEN_USER> GetCallingUser() {
    HANDLE opened = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &opened) &&
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) {
        return nullptr;
    }
    const UniqueHandle token(opened);

    DWORD size = 0;
    if (GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size)) return nullptr;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return nullptr;
    GlobalPtr<TOKEN_USER> user(static_cast<TOKEN_USER*>(GlobalAlloc(GPTR, size)));
    if (!user || !GetTokenInformation(token.get(), TokenUser, user.get(), size, &size)) return nullptr;
    return user;
}

}  // namespace

BOOL GetTokenUserDomain(wchar_t* domain) {
    const auto user = GetCallingUser();
    if (!user) return FALSE;
    wchar_t account[kAccountNameUnits];
    wchar_t unwantedDomain[kAccountNameUnits];
    DWORD accountUnits = kAccountNameUnits;
    DWORD domainUnits = kAccountNameUnits;
    SID_NAME_USE use = SidTypeUnknown;
    return LookupAccountSidW(nullptr, user->User.Sid, account, &accountUnits,
                             domain ? domain : unwantedDomain, &domainUnits, &use) != FALSE;
}
