// The shell-extension stub: an in-process COM server that serves no class. SETUP.EXE carries its
// file image and writes it into the install folder; the product's shell registrations point at it.
#include <windows.h>

// No C runtime: the DLL's entry point is this routine, so the image stays a few kilobytes.
extern "C" BOOL WINAPI StubEntry(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}

// Nothing is ever handed out, so the shell may unload the DLL at any time.
extern "C" HRESULT __stdcall DllCanUnloadNow(void)
{
    return S_OK;
}

extern "C" HRESULT __stdcall DllGetClassObject(REFCLSID, REFIID, LPVOID *object)
{
    if (object)
        *object = NULL;
    return CLASS_E_CLASSNOTAVAILABLE;
}
