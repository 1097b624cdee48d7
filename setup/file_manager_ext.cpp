// The File Manager extension: unloaded when the File Manager has it loaded, so its DLL can be replaced.
#include <windows.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/product.h"
#include "setup/setup_state.h"
#include "setup/startup_checks.h"
#include "setup/trace.h"

// The message goes to a window of another program, so a wrong number would still compile and
// simply leave the extension loaded.
static_assert(FILE_MANAGER_RELOAD_EXTENSIONS == WM_USER + 0x207, "the File Manager's FM_RELOAD_EXTENSIONS");

namespace {
const DWORD kReleaseWaitMs = 2000;
}  // namespace

// Returns 1 when no entry names an extension, the File Manager is not running or the DLL came
// free, and 0 after the box.
int UnloadFileManagerExtension()
{
    Trace("Inside unload FMX");
    char dll[TK_PATH_CHARS];
    GetPrivateProfileStringA(FILE_MANAGER_SECTION, FILE_MANAGER_ENTRY, "", dll, sizeof dll, FILE_MANAGER_PROFILE);
    if (dll[0] == '\0') {
        Trace("FMX not being used");
        return 1;
    }
    Trace("FMX being used, see if it is running");
    HWND frame = FindWindowA(FILE_MANAGER_FRAME_CLASS, NULL);
    if (!frame) {
        Trace("FMX is not running");
        return 1;
    }
    // The null value deletes the entry. This comes before the reload message, since the File
    // Manager loads again whatever its profile still lists.
    WritePrivateProfileStringA(FILE_MANAGER_SECTION, FILE_MANAGER_ENTRY, NULL, FILE_MANAGER_PROFILE);
    Trace("FMX needs to be unloaded");
    // Posting returns before the File Manager has acted, hence the wait on the DLL that follows.
    PostMessageA(frame, FILE_MANAGER_RELOAD_EXTENSIONS, 0, 0);
    if (WaitExclusive(dll, kReleaseWaitMs)) {
        Trace("FMX has been unloaded");
        return 1;
    }
    Trace("FMX could not be unloaded");
    ShowJoinedMessage(NULL, MSG_FMX_BUSY, MB_ICONERROR | MB_OK);
    return 0;
}
