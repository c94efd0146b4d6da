#include "platform/win_app.h"

constinit ModuleState g_moduleState;

CWinApp::CWinApp() {
    g_moduleState.app = this;
}

CWinApp::~CWinApp() {
    g_moduleState.app = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}
