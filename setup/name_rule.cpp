// ExamineName: a name of the install folder tested by what it is, never by its text.
#include "setup/name_rule.h"

#include <windows.h>

#include "common/names.h"
#include "common/system_library.h"
#include "setup/setup_state.h"

namespace {
typedef DWORD(WINAPI *FinalPathFn)(HANDLE, LPSTR, DWORD, DWORD);
typedef BOOL(WINAPI *FileInfoExFn)(HANDLE, int, LPVOID, DWORD);

// GetFileInformationByHandleEx's two classes that tell a name's standing, as Windows lays them out
// (the SDK declares them for Vista and later only).
const int FILE_STANDARD_INFO_CLASS = 1;
const int FILE_ATTRIBUTE_TAG_INFO_CLASS = 9;
struct StandardInfo {
    LARGE_INTEGER allocationSize;
    LARGE_INTEGER endOfFile;
    DWORD numberOfLinks;
    BOOLEAN deletePending;
    BOOLEAN directory;
};
struct AttributeTagInfo {
    DWORD fileAttributes;
    DWORD reparseTag;
};

// Room for a final path: Wine and Windows give it with a "\\?\" prefix.
const DWORD FINAL_PATH_CHARS = TK_PATH_CHARS + 16;

FinalPathFn FinalPathEntry()
{
    // Windows before Vista lacks it, and so do its file systems the links it would resolve.
    static const FinalPathFn entry =
        LibraryEntry<FinalPathFn>(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA");
    return entry;
}

// The attributes and the count of links of an open name. GetFileInformationByHandle also asks
// for the volume's serial number, which Wine finds out anew at every call (over half a millisecond,
// most of the cost of the test); GetFileInformationByHandleEx (Vista and later) asks for these
// alone.
bool ReadStanding(HANDLE file, DWORD *attributes, DWORD *links)
{
    static const FileInfoExFn entry =
        LibraryEntry<FileInfoExFn>(GetModuleHandleA("kernel32.dll"), "GetFileInformationByHandleEx");
    StandardInfo standard;
    AttributeTagInfo tag;
    if (entry && entry(file, FILE_ATTRIBUTE_TAG_INFO_CLASS, &tag, sizeof tag)
        && entry(file, FILE_STANDARD_INFO_CLASS, &standard, sizeof standard)) {
        *attributes = tag.fileAttributes;
        *links = standard.numberOfLinks;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return false;
    *attributes = info.dwFileAttributes;
    *links = info.nNumberOfLinks;
    return true;
}

// Opens the name itself, a link rather than what it points to, a folder as well as a file; no
// access is asked for, so a file another process holds opens all the same.
HANDLE OpenName(const char *path)
{
    return CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, NULL);
}

bool FinalPathOf(FinalPathFn finalPath, HANDLE handle, char *text)
{
    DWORD length = finalPath(handle, text, FINAL_PATH_CHARS, 0);
    return length > 0 && length < FINAL_PATH_CHARS;
}

// The final path of the folder, kept for the folder last asked about: every name of a run is in
// the same folder. Empty when it cannot be found.
const char *FolderFinalPath(FinalPathFn finalPath, const char *folderSlash)
{
    static char folderText[TK_PATH_CHARS];
    static char folderFinal[FINAL_PATH_CHARS];
    if (lstrcmpiA(folderText, folderSlash) == 0 && folderFinal[0])
        return folderFinal;
    folderFinal[0] = '\0';
    lstrcpynA(folderText, folderSlash, TK_PATH_CHARS);
    HANDLE folder = OpenName(folderSlash);
    if (folder == INVALID_HANDLE_VALUE)
        return folderFinal;
    if (!FinalPathOf(finalPath, folder, folderFinal))
        folderFinal[0] = '\0';
    CloseHandle(folder);
    return folderFinal;
}

// The file's final path is the folder's, a separator and the name's own last component (a link to
// another file of the folder resolves to that file's name, and is no plain file).
bool DirectlyInside(const char *fileFinal, const char *folderFinal, const char *path)
{
    int folderLength = lstrlenA(folderFinal);
    if (folderLength == 0 || lstrlenA(fileFinal) <= folderLength + 1)
        return false;
    char head[FINAL_PATH_CHARS];
    lstrcpynA(head, fileFinal, folderLength + 1);
    if (lstrcmpiA(head, folderFinal) != 0)
        return false;
    const char *rest = fileFinal + folderLength;
    if (folderFinal[folderLength - 1] != '\\') {
        if (*rest != '\\')
            return false;
        ++rest;
    }
    const char *leaf = path;
    for (const char *p = path; *p; p = CharNextA(p))
        if (*p == '\\' || *p == '/')
            leaf = p + 1;
    return *rest != '\0' && lstrcmpiA(rest, leaf) == 0;
}
}  // namespace

bool IsWindows9x()
{
    return (GetVersion() & 0x80000000u) != 0;
}

// How path stands as a file (wantFolder false) or a folder (true) directly inside folderSlash, a
// file of at most maxLinks links; identity, when given, receives its volume, index and links.
static NameStanding Examine(const char *folderSlash, const char *path, bool wantFolder, DWORD maxLinks,
                            BY_HANDLE_FILE_INFORMATION *identity = NULL, HANDLE *kept = NULL)
{
    if (kept)
        *kept = INVALID_HANDLE_VALUE;
    if (IsWindows9x()) {
        DWORD attributes = GetFileAttributesA(path);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return NAME_ABSENT;
        return ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == wantFolder ? NAME_PLAIN : NAME_NOT_PLAIN;
    }
    HANDLE file = OpenName(path);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? NAME_ABSENT : NAME_NOT_PLAIN;
    }
    NameStanding standing = NAME_NOT_PLAIN;
    DWORD attributes = 0, links = 0;
    bool read = false;
    if (identity) {
        read = GetFileInformationByHandle(file, identity) != FALSE;
        attributes = identity->dwFileAttributes;
        links = identity->nNumberOfLinks;
    } else {
        read = ReadStanding(file, &attributes, &links);
    }
    if (read && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        && ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == wantFolder && (wantFolder || links <= maxLinks)) {
        // Without the lookup (NT 4, 2000, XP) there are no file links to resolve.
        FinalPathFn finalPath = FinalPathEntry();
        char fileFinal[FINAL_PATH_CHARS];
        if (!finalPath)
            standing = NAME_PLAIN;
        else if (FinalPathOf(finalPath, file, fileFinal)
                 && DirectlyInside(fileFinal, FolderFinalPath(finalPath, folderSlash), path))
            standing = NAME_PLAIN;
    }
    if (kept && standing == NAME_PLAIN)
        *kept = file;
    else
        CloseHandle(file);
    return standing;
}

NameStanding ExamineName(const char *folderSlash, const char *path)
{
    return Examine(folderSlash, path, false, 1);
}

NameStanding ExamineNameKept(const char *folderSlash, const char *path, HANDLE *kept)
{
    return Examine(folderSlash, path, false, 1, NULL, kept);
}

NameStanding ExamineFolder(const char *folderSlash, const char *path)
{
    return Examine(folderSlash, path, true, 1);
}

// The folder part of path, up to and with its last separator; false when it has none or does not fit.
static bool FolderOf(const char *path, char *folderSlash)
{
    const char *separator = FindLastSeparator(path);
    if (!separator || separator + 1 - path >= TK_PATH_CHARS)
        return false;
    lstrcpynA(folderSlash, path, (int)(separator + 1 - path) + 1);
    return true;
}

bool IsSecondName(const char *path, const char *other)
{
    char folder[TK_PATH_CHARS], otherFolder[TK_PATH_CHARS];
    BY_HANDLE_FILE_INFORMATION file, second;
    return !IsWindows9x() && FolderOf(path, folder) && FolderOf(other, otherFolder)
           && Examine(folder, path, false, 2, &file) == NAME_PLAIN
           && Examine(otherFolder, other, false, 2, &second) == NAME_PLAIN && file.nNumberOfLinks == 2
           && second.nNumberOfLinks == 2 && file.dwVolumeSerialNumber == second.dwVolumeSerialNumber
           && file.nFileIndexHigh == second.nFileIndexHigh && file.nFileIndexLow == second.nFileIndexLow
           && (file.nFileIndexHigh || file.nFileIndexLow);
}
