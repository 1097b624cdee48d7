// TraceLogHead: the setup, the system, the user and the line the run was started with.
#include "setup/log_head.h"

#include <string.h>

#include "common/names.h"
#include "common/system_library.h"
#include "setup/setup_state.h"
#include "setup/trace.h"

// The resource starts with its header (three WORDs), the key L"VS_VERSION_INFO" and its NUL (32
// bytes), padding to a DWORD boundary: the fixed record follows at byte 40.
const DWORD FIXED_INFO_OFFSET = 40;

void ReadOwnVersion(HINSTANCE instance, char *text, int chars)
{
    lstrcpynA(text, "not known", chars);
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(VS_VERSION_INFO), RT_VERSION);
    HGLOBAL loaded = found ? LoadResource(instance, found) : NULL;
    const BYTE *data = loaded ? (const BYTE *)LockResource(loaded) : NULL;
    if (!data || SizeofResource(instance, found) < FIXED_INFO_OFFSET + sizeof(VS_FIXEDFILEINFO))
        return;
    VS_FIXEDFILEINFO fixed;
    memcpy(&fixed, data + FIXED_INFO_OFFSET, sizeof fixed);
    if (fixed.dwSignature != 0xFEEF04BD)
        return;
    char version[24];  // four parts of at most 5 digits, three dots
    wsprintfA(version, "%u.%u.%u.%u", HIWORD(fixed.dwProductVersionMS), LOWORD(fixed.dwProductVersionMS),
              HIWORD(fixed.dwProductVersionLS), LOWORD(fixed.dwProductVersionLS));
    lstrcpynA(text, version, chars);
}

// TokenElevation (20) of TOKEN_INFORMATION_CLASS; systems before Vista refuse the class.
const int TOKEN_ELEVATION_CLASS = 20;

typedef BOOL(WINAPI *OpenProcessTokenFn)(HANDLE, DWORD, HANDLE *);
typedef BOOL(WINAPI *GetTokenInformationFn)(HANDLE, TOKEN_INFORMATION_CLASS, void *, DWORD, DWORD *);

// "yes" or "no" from the process token, "not known" where the system cannot say (Windows 95 to
// ME have no tokens; NT 4 to XP have no elevation). The token calls are looked up at run time:
// the advapi32 of Windows 95 need not export them.
static const char *Elevation()
{
    HMODULE advapi = GetModuleHandleA("ADVAPI32.DLL");  // imported statically, so loaded
    OpenProcessTokenFn openToken = LibraryEntry<OpenProcessTokenFn>(advapi, "OpenProcessToken");
    GetTokenInformationFn tokenInformation = LibraryEntry<GetTokenInformationFn>(advapi, "GetTokenInformation");
    HANDLE token;
    if (!openToken || !tokenInformation || !openToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return "not known";
    DWORD elevated = 0, size = 0;
    BOOL known = tokenInformation(token, (TOKEN_INFORMATION_CLASS)TOKEN_ELEVATION_CLASS, &elevated, sizeof elevated,
                                  &size);
    CloseHandle(token);
    if (!known || size != sizeof elevated)
        return "not known";
    return elevated ? "yes" : "no";
}

void TraceLogHead(HINSTANCE instance, const char *commandLine)
{
    char version[24];
    ReadOwnVersion(instance, version, sizeof version);
    Trace("Setup version: %s", version);

    OSVERSIONINFOA os;
    memset(&os, 0, sizeof os);
    os.dwOSVersionInfoSize = sizeof os;
    if (GetVersionExA(&os)) {
        const char *platform = os.dwPlatformId == VER_PLATFORM_WIN32_NT ? "NT"
                               : os.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? "9x"
                                                                               : "Win32s";
        // Windows 95 to ME keep the build number in the low word only.
        DWORD build = os.dwPlatformId == VER_PLATFORM_WIN32_NT ? os.dwBuildNumber : LOWORD(os.dwBuildNumber);
        Trace("Windows version: %lu.%lu build %lu (%s) %s", os.dwMajorVersion, os.dwMinorVersion, build, platform,
              os.szCSDVersion);
    } else {
        Trace("Windows version: not known");
    }

    char user[257];  // UNLEN + 1
    DWORD userChars = sizeof user;
    if (!GetUserNameA(user, &userChars))
        lstrcpyA(user, "not known");
    Trace("User: %s", user);
    Trace("Elevated: %s", Elevation());

    char medium[TK_PATH_CHARS];
    DWORD length = GetModuleFileNameA(instance, medium, TK_PATH_CHARS);
    medium[length < TK_PATH_CHARS ? length : TK_PATH_CHARS - 1] = '\0';
    if (char *separator = FindLastSeparator(medium))
        separator[1] = '\0';
    Trace("Medium folder: %s", medium);
    Trace("Command line: %s", commandLine ? commandLine : "");
    FlushTraceLog();
}
