#include "platform/win_app.h"

// The load-time initializers have run before the attach, and the exit routines run after the detach.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_moduleState.instance = instance;
        g_moduleState.resources = instance;
        return g_moduleState.app->InitInstance();
    }
    if (reason == DLL_PROCESS_DETACH) g_moduleState.app->ExitInstance();
    return TRUE;
}
