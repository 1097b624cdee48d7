// The stub payload: LoadStubResource, the version checks and WriteStubFile.
#include "shellext/stub_payload.h"

#include <stdlib.h>
#include <string.h>

#include "common/product.h"
#include "common/system_library.h"
#include "setup/setup_state.h"
#include "setup/exit_codes.h"
#include "setup/trace.h"
#include "setup/transaction.h"
#include "unzip/platform.h"

// Finds the stub DLL image among the program's own resources, compares its file version with that
// of the copy on disk, and writes the image out. LoadStubResource has to succeed first, because
// the comparison and the writing both read stubData and stubSize. The installed version comes
// through VERSION.dll, while the payload exists only in memory, so its version is found by
// scanning the bytes. A match is reported through an emptied path and setupState.stubCurrent;
// WriteStubFile looks at neither and builds its own path.
const BYTE *stubData;
DWORD stubSize;

const DWORD FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BDu;

int LoadStubResource()
{
    HRSRC resource = FindResourceExA(setupState.instance, "TKSHLEXT", "TK_SHL",
                                     MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (!resource) {
        Trace("Failed to find resource for stub DLL.");
        return 0;
    }
    stubSize = SizeofResource(setupState.instance, resource);
    HGLOBAL loaded = LoadResource(setupState.instance, resource);
    if (!loaded) {
        Trace("Failed to load resource for stub DLL.");
        return 0;
    }
    // The pointer leads straight into the loaded module, so nothing is copied or freed, and it
    // stays valid as long as setupState.instance is loaded.
    stubData = static_cast<const BYTE *>(LockResource(loaded));
    return 1;
}

typedef DWORD(WINAPI *VersionSizeFn)(LPCSTR, LPDWORD);
typedef BOOL(WINAPI *VersionInfoFn)(LPCSTR, DWORD, DWORD, LPVOID);
typedef BOOL(WINAPI *VersionValueFn)(LPCVOID, LPCSTR, LPVOID *, PUINT);

// The version interface of VERSION.dll, loaded from the system folder for the one query.
static int ReadFileVersion(HMODULE version, const char *path, DWORD *ms, DWORD *ls)
{
    VersionSizeFn infoSize = LibraryEntry<VersionSizeFn>(version, "GetFileVersionInfoSizeA");
    VersionInfoFn info = LibraryEntry<VersionInfoFn>(version, "GetFileVersionInfoA");
    VersionValueFn value = LibraryEntry<VersionValueFn>(version, "VerQueryValueA");
    if (!infoSize || !info || !value)
        return 0;
    DWORD unused = 0;
    DWORD size = infoSize(path, &unused);
    if (size == 0)
        return 0;
    void *block = malloc(size);
    if (!block)
        return 0;
    int result = 0;
    VS_FIXEDFILEINFO *fixed = NULL;
    UINT fixedSize = 0;
    // The value call needs the block that info has filled, and it points fixed into that block
    // instead of copying. The two numbers must therefore be taken before free(block).
    if (info(path, 0, size, block) && value(block, "\\", reinterpret_cast<void **>(&fixed), &fixedSize) && fixed
        && fixedSize >= sizeof(VS_FIXEDFILEINFO)) {
        *ms = fixed->dwFileVersionMS;
        *ls = fixed->dwFileVersionLS;
        result = 1;
    }
    free(block);
    return result;
}

int QueryFileVersion(const char *path, DWORD *ms, DWORD *ls)
{
    *ms = 0;
    *ls = 0;
    HMODULE version = LoadSystemLibrary("VERSION.dll");
    if (!version)
        return 0;
    int result = ReadFileVersion(version, path, ms, ls);
    FreeLibrary(version);
    return result;
}

static DWORD ReadWord32(const BYTE *p)
{
    // Little-endian: the bytes BD 04 EF FE give 0xFEEF04BD. The top byte is widened to DWORD
    // first, since 0xFE shifted left by 24 does not fit a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
}

int FindFixedFileInfo(const BYTE *bytes, DWORD count, DWORD largestPart, VS_FIXEDFILEINFO *record)
{
    // Without this test the unsigned count - FIXED_FILE_INFO_BYTES would wrap to a huge number for
    // a short buffer. A count of exactly 52 leaves one position to try, p = 0.
    if (count < FIXED_FILE_INFO_BYTES)
        return 0;
    for (DWORD p = 0; p <= count - FIXED_FILE_INFO_BYTES; ++p) {
        if (bytes[p] != 0xBD || ReadWord32(bytes + p) != FIXED_FILE_INFO_SIGNATURE)
            continue;
        // File version MS and LS, product version MS and LS: eight 16-bit parts at p + 8 to p + 23.
        int plausible = 1;
        for (int i = 0; i < 8; ++i) {
            DWORD part = bytes[p + 8 + 2 * i] | (bytes[p + 9 + 2 * i] << 8);
            // With a limit of 20, a part of 21 rejects this position only, and the search goes on
            // at the next byte.
            if (part > largestPart)
                plausible = 0;
        }
        if (plausible) {
            static_assert(sizeof(VS_FIXEDFILEINFO) == FIXED_FILE_INFO_BYTES, "the fixed file-information record is 52 bytes");
            // Copied bytewise because p can be any offset, so the record in the payload need not
            // be aligned.
            memcpy(record, bytes + p, FIXED_FILE_INFO_BYTES);
            return 1;
        }
    }
    return 0;
}

void CompareStubVersion(char *stubPath)
{
    DWORD oldMs, oldLs;
    if (!QueryFileVersion(stubPath, &oldMs, &oldLs)) {
        Trace("GetVersion failed for existing stub DLL.");
        return;
    }
    VS_FIXEDFILEINFO record;
    if (!FindFixedFileInfo(stubData, stubSize, STUB_LARGEST_VERSION_PART, &record)) {
        Trace("GetVersion failed for new stub DLL in resource.");
        return;
    }
    DWORD newMs = record.dwFileVersionMS, newLs = record.dwFileVersionLS;
    Trace("Existing stub version = %d.%d.%d.%d", HIWORD(oldMs), LOWORD(oldMs), HIWORD(oldLs), LOWORD(oldLs));
    Trace("New stub version = %d.%d.%d.%d", HIWORD(newMs), LOWORD(newMs), HIWORD(newLs), LOWORD(newLs));
    // Only equality counts: an older or a newer installed stub is replaced all the same.
    if (oldMs == newMs && oldLs == newLs) {
        stubPath[0] = '\0';
        setupState.stubCurrent = 1;
    }
}

int WriteStubFile()
{
    char path[FOLDER_FILE_CHARS];
    wsprintfA(path, "%s%s", setupState.installDirSlash, STUB_FILE_NAME);
    Trace("Extracting stub DLL to %s", path);
    PlatformCreateReason reason;
    HFILE file = PlatformCreate(path, &reason);
    if (file == HFILE_ERROR) {
        Trace("Failed to create file for stub DLL.");
        return 0;
    }
    // An error return and a short count both differ from stubSize, so one comparison catches
    // either.
    if (_lwrite(file, reinterpret_cast<LPCCH>(stubData), stubSize) != stubSize) {
        // The error code is read before _lclose, which could replace it.
        NoteFailedCall(GetLastError());
        _lclose(file);
        // In a run the undo would remove it; without a transaction it stays for the next run.
        if (TransactionOpen())
            PlatformDiscardOutput(path);
        Trace("Failed to write to file for stub DLL.");
        return 0;
    }
    // The HFILE is the file's handle.
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file));
    // The times are set after the data, because writing would itself move the last-write time.
    SetFileTime(handle, &setupState.setupFileTime, &setupState.setupFileTime, &setupState.setupFileTime);
    TraceFileWritten(path, handle);
    return PlatformFinishOutput(file, path);
}
