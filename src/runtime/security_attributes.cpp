#include "runtime/security_attributes.h"

#include <cstdlib>
#include <iterator>
#include <utility>

namespace {

// The first entry is only handed down to files; the second also applies to the object itself.
constexpr BYTE kAceFlags[] = {OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE, CONTAINER_INHERIT_ACE};

}  // namespace

constinit ModuleGlobal<CGenSec> g_GenSec;

CGenSec::CGenSec() {
    m_pSA = BuildSecurityAttributes();
}

CGenSec::~CGenSec() {
    Free();
}

SECURITY_ATTRIBUTES* CGenSec::BuildSecurityAttributes() {
    if (!CreateAcl()) return nullptr;
    m_sa = {.nLength = sizeof m_sa, .lpSecurityDescriptor = nullptr, .bInheritHandle = TRUE};
    if (!InitializeSecurityDescriptor(&m_sd, SECURITY_DESCRIPTOR_REVISION)) return nullptr;
    if (!SetSecurityDescriptorDacl(&m_sd, TRUE, m_pAcl, FALSE)) return nullptr;
    m_sa.lpSecurityDescriptor = &m_sd;
    return &m_sa;
}

BOOL CGenSec::CreateAcl() {
    if (!CreateWorldSid()) return FALSE;
    const DWORD size = GetAclSize();
    if (size == 0) return FALSE;
    m_pAcl = static_cast<ACL*>(HeapAlloc(GetProcessHeap(), 0, size));
    return Record(m_pAcl != nullptr && InitializeAcl(m_pAcl, size, ACL_REVISION)) && AddAces();
}

BOOL CGenSec::CreateWorldSid() {
    SID_IDENTIFIER_AUTHORITY world = {SECURITY_WORLD_SID_AUTHORITY};
    return Record(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &m_pWorldSid));
}

DWORD CGenSec::GetAclSize() const {
    if (!IsValidSid(m_pWorldSid)) return 0;
    const size_t entry = offsetof(ACCESS_ALLOWED_ACE, SidStart) + GetLengthSid(m_pWorldSid);
    return sizeof(ACL) + std::size(kAceFlags) * entry;
}

BOOL CGenSec::AddAces() {
    for (DWORD index = 0; index < std::size(kAceFlags); ++index) {
        void* ace = nullptr;
        if (!Record(AddAccessAllowedAce(m_pAcl, ACL_REVISION, GENERIC_ALL, m_pWorldSid))) return FALSE;
        if (!Record(GetAce(m_pAcl, index, &ace))) return FALSE;
        static_cast<ACE_HEADER*>(ace)->AceFlags = kAceFlags[index];
    }
    return TRUE;
}

BOOL CGenSec::Record(BOOL succeeded) {
    m_dwLastError = succeeded ? ERROR_SUCCESS : GetLastError();
    return succeeded;
}

void CGenSec::Free() {
    if (m_pAcl) HeapFree(GetProcessHeap(), 0, std::exchange(m_pAcl, nullptr));
    if (m_pWorldSid) FreeSid(std::exchange(m_pWorldSid, nullptr));
}

void InitSecurityGlobal() {
    g_GenSec.Construct();
    std::atexit(DestroySecurityGlobal);
}

void DestroySecurityGlobal() {
    g_GenSec.Destroy();
}

void GetGlobalSecurityAttributes(SECURITY_ATTRIBUTES** attributes) {
    *attributes = g_GenSec ? g_GenSec->m_pSA : nullptr;
}
