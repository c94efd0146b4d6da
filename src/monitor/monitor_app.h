// The module's own start and stop, at DLL attach and detach.
#pragma once

#include "platform/module_global.h"
#include "platform/win_app.h"

class CKVQZMonApp final : public CWinApp {
public:
    MessageMap GetMessageMap() const override { return {}; }
    BOOL InitInstance() override;
    int ExitInstance() override;

    BOOL m_bQuiet = FALSE;  // the installer entry's "-q"

private:
    BOOL m_bSplSemReady = FALSE;
};

extern ModuleGlobal<CKVQZMonApp> theApp;

// Builds theApp and registers DestroyAppObject as an exit routine.
void InitAppObject();
void DestroyAppObject();
