// The application object and the module state: the part of a Windows class library that the monitor uses.
#pragma once

#include <windows.h>

#include <span>

// A module has one application object. DllMain starts it at attach and stops it at detach.
class CWinApp {
public:
    // The window messages that an application handles.
    using MessageMap = std::span<const UINT>;

    CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;
    virtual ~CWinApp();

    virtual MessageMap GetMessageMap() const = 0;
    virtual BOOL InitInstance();
    virtual int ExitInstance();
};

struct ModuleState {
    CWinApp* app = nullptr;
    HINSTANCE instance = nullptr;
    HINSTANCE resources = nullptr;  // where user-visible texts come from: this module or a language DLL
};

extern ModuleState g_moduleState;
