// Security attributes that give everyone full access. The trace file needs them, because the threads
// that write it impersonate whoever is printing.
#pragma once

#include <windows.h>

#include "platform/module_global.h"

class CGenSec {
public:
    CGenSec();
    CGenSec(const CGenSec&) = delete;
    CGenSec& operator=(const CGenSec&) = delete;
    virtual ~CGenSec();

private:
    friend void GetGlobalSecurityAttributes(SECURITY_ATTRIBUTES** attributes);

    SECURITY_ATTRIBUTES* BuildSecurityAttributes();
    BOOL CreateAcl();
    BOOL CreateWorldSid();
    DWORD GetAclSize() const;
    BOOL AddAces();
    BOOL Record(BOOL succeeded);
    void Free();

    ACL* m_pAcl = nullptr;
    PSID m_pWorldSid = nullptr;
    DWORD m_dwLastError = 0;  // of the step that failed, for a debugger to look at
    SECURITY_ATTRIBUTES m_sa = {};
    SECURITY_DESCRIPTOR m_sd = {};
    SECURITY_ATTRIBUTES* m_pSA = nullptr;
};

extern ModuleGlobal<CGenSec> g_GenSec;

// Builds g_GenSec and registers DestroySecurityGlobal as an exit routine.
void InitSecurityGlobal();
void DestroySecurityGlobal();

// Stores null when the attributes could not be built, which leaves a new file with default security.
void GetGlobalSecurityAttributes(SECURITY_ATTRIBUTES** attributes);
