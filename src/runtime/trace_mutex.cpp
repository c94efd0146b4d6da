#include "runtime/trace_mutex.h"

#include "platform/owners.h"

HANDLE CreateMutexWithAllAccess(BOOL initialOwner, const wchar_t* name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }

    HANDLE mutex = nullptr;
    LocalPtr<void> descriptor(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
    // A DACL that is present and null grants everything to everyone.
    if (descriptor && InitializeSecurityDescriptor(descriptor.get(), SECURITY_DESCRIPTOR_REVISION) &&
        SetSecurityDescriptorDacl(descriptor.get(), TRUE, nullptr, FALSE)) {
        SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.get(), FALSE};
        mutex = CreateMutexW(&attributes, initialOwner, name);
    }
    const auto lastError = KeepLastError();
    descriptor.reset();
    return mutex;
}
