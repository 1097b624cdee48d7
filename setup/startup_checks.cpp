// Start-up checks: the version of Windows, the rights probe under the class registry and the wait
// for running copies of the main program, in the order RunStartupChecks gives them.
#include <windows.h>

#include "common/messages.h"
#include "common/product.h"
#include "setup/exit_codes.h"
#include "setup/setup_state.h"
#include "setup/startup_checks.h"
#include "setup/trace.h"

namespace {
// The version record as the system's OSVERSIONINFOA lays it out.
const DWORD kVersionRecordSize = 148;
static_assert(sizeof(OSVERSIONINFOA) == kVersionRecordSize, "OSVERSIONINFOA is 148 bytes");

const char kClassesKey[] = "CLSID";
const char kProbeKey[] = "{00000000-0000-0000-0000-000000000000}";
const char kProbeValue[] = "X13D5SY3FG7TK";
const REGSAM kProbeRights = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
}  // namespace

bool IsWindowsVersionAccepted(BOOL queried, DWORD platformId, DWORD majorVersion)
{
    if (!queried || platformId == VER_PLATFORM_WIN32s)
        return false;
    if (platformId == VER_PLATFORM_WIN32_NT && majorVersion < 4)
        return false;
    return true;
}

int CheckWindowsVersion(HWND owner)
{
    OSVERSIONINFOA version;
    ZeroMemory(&version, sizeof version);
    version.dwOSVersionInfoSize = kVersionRecordSize;
    BOOL queried = GetVersionExA(&version);
    if (IsWindowsVersionAccepted(queried, version.dwPlatformId, version.dwMajorVersion))
        return 1;
    ShowJoinedMessage(owner, MSG_WRONG_WINDOWS, MB_ICONERROR | MB_OK);
    return 0;
}

bool CanOpenKey(HKEY root, const char *subKey, REGSAM rights)
{
    HKEY key = NULL;
    if (RegOpenKeyExA(root, subKey, 0, rights, &key) != ERROR_SUCCESS || !key)
        return false;
    RegCloseKey(key);
    return true;
}

bool CanWriteUnderKey(HKEY root, const char *subKey, const char *child)
{
    HKEY parent = NULL;
    if (RegOpenKeyExA(root, subKey, 0, kProbeRights, &parent) != ERROR_SUCCESS || !parent)
        return false;
    bool succeeded = false;
    HKEY probe = NULL;
    if (RegOpenKeyExA(parent, child, 0, kProbeRights, &probe) == ERROR_SUCCESS && probe) {
        static const char data[] = "0";
        if (RegSetValueExA(probe, kProbeValue, 0, REG_SZ, reinterpret_cast<const BYTE *>(data), sizeof data)
            == ERROR_SUCCESS)
            succeeded = RegDeleteValueA(probe, kProbeValue) == ERROR_SUCCESS;
        RegCloseKey(probe);
    } else {
        // The disposition tells a key made now from one that existed but refused the probe's
        // rights: only the former is deleted. The latter counts as a success, since the open of
        // the parent with the right to create keys has already shown what the probe looks for.
        DWORD disposition = 0;
        probe = NULL;
        if (RegCreateKeyExA(parent, child, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_READ, NULL, &probe,
                            &disposition) == ERROR_SUCCESS && probe) {
            RegCloseKey(probe);
            if (disposition == REG_CREATED_NEW_KEY)
                succeeded = RegDeleteKeyA(parent, child) == ERROR_SUCCESS;
            else
                succeeded = true;
        }
    }
    RegCloseKey(parent);
    return succeeded;
}

bool HasLimitedAccess()
{
    if (!CanOpenKey(HKEY_CLASSES_ROOT, kClassesKey, KEY_READ))
        return false;  // a class registry that cannot even be read is not judged
    if (CanWriteUnderKey(HKEY_CLASSES_ROOT, kClassesKey, kProbeKey))
        return false;
    return true;
}

int WaitForNoRunningCopy()
{
    for (;;) {
        if (!FindWindowA(MAIN_WINDOW_CLASS, NULL) && !FindWindowA(OLD_MAIN_WINDOW_CLASS, NULL))
            return 1;
        Trace("Setup detected that Tarvik is runnning");
        if (ShowFormattedMessage(NULL, MSG_PRODUCT_RUNNING, MB_RETRYCANCEL | MB_ICONERROR) == IDCANCEL)
            return 0;
    }
}

int RunStartupChecks(RunEnd *end)
{
    if (!CheckWindowsVersion(NULL))
        return EndOfKind(end, RUN_REFUSED_SYSTEM, MSG_WRONG_WINDOWS);
    if (HasLimitedAccess()) {
        Trace("Setup detected user has limited access");
        ShowFormattedMessage(NULL, MSG_NO_ADMIN_RIGHTS, MB_ICONERROR);
        return EndOfKind(end, RUN_NO_RIGHTS, MSG_NO_ADMIN_RIGHTS);
    }
    if (!WaitForNoRunningCopy())
        return EndOfKind(end, RUN_IN_USE, MSG_PRODUCT_RUNNING);
    CloseTrayLauncher();
    Trace("Calling unload fmx");
    if (!UnloadFileManagerExtension())
        return EndOfKind(end, RUN_IN_USE, MSG_FMX_BUSY);
    return 1;
}
