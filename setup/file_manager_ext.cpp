// The File Manager extension: unloaded when the File Manager has it loaded, so its DLL can be replaced.
#include <windows.h>

#include "common/files.h"
#include "common/messages.h"
#include "setup/setup_state.h"
#include "setup/startup_checks.h"
#include "setup/trace.h"

namespace {
const char kProfile[] = "winfile.ini";
const char kSection[] = "AddOns";
const char kEntry[] = "Tarvik";
const char kFrameClass[] = "WFS_Frame";
// FM_RELOAD_EXTENSIONS: the File Manager loads its extensions again from winfile.ini.
const UINT kReloadExtensions = WM_USER + 0x207;
static_assert(kReloadExtensions == 1543, "the File Manager's reload message");
const DWORD kReleaseWaitMs = 2000;
}  // namespace

int UnloadFileManagerExtension()
{
    Trace("Inside unload FMX");
    char dll[TK_PATH_CHARS];
    GetPrivateProfileStringA(kSection, kEntry, "", dll, sizeof dll, kProfile);
    if (dll[0] == '\0') {
        Trace("FMX not being used");
        return 1;
    }
    Trace("FMX being used, see if it is running");
    HWND frame = FindWindowA(kFrameClass, NULL);
    if (!frame) {
        Trace("FMX is not running");
        return 1;
    }
    WritePrivateProfileStringA(kSection, kEntry, NULL, kProfile);
    Trace("FMX needs to be unloaded");
    PostMessageA(frame, kReloadExtensions, 0, 0);
    if (WaitExclusive(dll, kReleaseWaitMs)) {
        Trace("FMX has been unloaded");
        return 1;
    }
    Trace("FMX could not be unloaded");
    ShowMessageBox(NULL, MSG_FMX_BUSY, LoadMessage(MSG_FMX_BUSY), setupState.caption, MB_ICONERROR | MB_OK);
    return 0;
}
