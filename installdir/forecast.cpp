// The forecast of the acceptance: the archive's directory read through the engine's bounded
// reader, the names the run writes against the folder's length, and the space they take against
// the volume's free space. It reads and measures only; nothing is created or changed.
#include "installdir/forecast.h"

#include "common/files.h"
#include "common/messages.h"
#include "common/names.h"
#include "common/product.h"
#include "common/system_library.h"
#include "progress/companion.h"
#include "setup/exit_codes.h"
#include "setup/setup_state.h"
#include "setup/trace.h"
#include "shellext/stub_payload.h"
#include "unzip/central_dir.h"

// The longest path the ANSI file calls take, without its terminator.
const int LONGEST_PATH_CHARS = TK_PATH_CHARS - 1;
// A file that exists already may be moved aside into a sub-folder of the hidden folder, or, where
// it is not a plain file, be replaced by a new file written under a temporary name there.
const int HIDDEN_PREFIX_CHARS = sizeof HIDDEN_FOLDER_NAME;  // its name and a separator
// wsprintfA writes at most 1024 characters; the engine's texts with a path fit.
const int REFUSAL_TEXT_CHARS = 1024;
// What the boxes show of a size in KiB: a 32-bit signed value.
const ULONGLONG LARGEST_SHOWN_KB = 2147483647ull;

DiskFreeSpaceExProc LookUpDiskFreeSpaceEx()
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (!kernel)
        return NULL;
    return LibraryEntry<DiskFreeSpaceExProc>(kernel, "GetDiskFreeSpaceExA");
}

static bool IsFolder(const char *path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The length of a folder's root in slash form: "X:\" for the drive form, "\\SERVER\SHARE\" for
// the network form (all of it when it names no share).
static int RootLength(const char *folder)
{
    if (!IsSlash((unsigned char)folder[0]))
        return 3;
    const char *server = FindSeparator(folder + 2);
    if (!*server)
        return lstrlenA(folder);
    const char *share = FindSeparator(server + 1);
    return *share ? (int)(share - folder) + 1 : lstrlenA(folder);
}

// Cuts the folder (slash form) back to its nearest existing folder, never above its root; 0 when
// not even the root exists.
static int CutToExistingFolder(char *folder, int rootLength)
{
    for (;;) {
        if (IsFolder(folder))
            return 1;
        if (lstrlenA(folder) <= rootLength)
            return 0;
        *LastChar(folder) = '\0';  // the trailing separator
        char *separator = FindLastSeparator(folder);
        if (!separator || (int)(separator - folder) + 1 < rootLength)
            return 0;
        separator[1] = '\0';
    }
}

int MeasureVolume(const char *folderSlash, DiskFreeSpaceExProc freeSpaceEx, VolumeSpace *space)
{
    char folder[TK_PATH_CHARS];
    lstrcpynA(folder, folderSlash, sizeof folder);
    int rootLength = RootLength(folder);
    if (!CutToExistingFolder(folder, rootLength))
        return 0;
    // Windows 95 takes only a root here; later systems take any folder of the volume, which with
    // mounted folders may be another volume than the root's.
    char root[TK_PATH_CHARS];
    if (IsSlash((unsigned char)folder[0]))
        lstrcpynA(root, folder, rootLength + 1);
    else
        wsprintfA(root, "%c:\\", folder[0]);  // also for a drive-relative folder (X:name)
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
    if (!GetDiskFreeSpaceA(folder, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)
        && !GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
        return 0;
    space->clusterBytes = sectorsPerCluster * bytesPerSector;
    if (space->clusterBytes == 0)
        space->clusterBytes = 1;
    ULARGE_INTEGER callerFree, total, totalFree;
    if (freeSpaceEx && freeSpaceEx(folder, &callerFree, &total, &totalFree))
        space->freeBytes = callerFree.QuadPart;
    else
        space->freeBytes = (ULONGLONG)freeClusters * space->clusterBytes;
    Trace("Free space on the volume of %s: %lu KiB in clusters of %lu bytes%s", folder,
          (DWORD)(space->freeBytes >> 10 > 0xFFFFFFFFull ? 0xFFFFFFFFull : space->freeBytes >> 10),
          space->clusterBytes, freeSpaceEx ? "" : " (without GetDiskFreeSpaceExA)");
    return 1;
}

namespace {
// What the directory's walk finds out.
struct Tally {
    const char *folderSlash;
    int folderChars;
    DWORD clusterBytes;
    ULONGLONG needBytes;                // the entries' sizes, each rounded up to whole clusters
    int hasMainProgram;
    char hiddenEntry[TK_PATH_CHARS];    // the stored last component of an entry named like the hidden folder
    int nameTooLong;                    // an entry's name does not fit the folder
};

ULONGLONG WholeClusters(ULONGLONG bytes, DWORD clusterBytes)
{
    return (bytes + clusterBytes - 1) / clusterBytes * clusterBytes;
}

// Whether a name (ANSI) that the run writes fits with the folder, and, when a file of that name
// exists already (the run moves it aside or writes its replacement there), also in the hidden
// folder.
bool NameFits(const Tally &tally, const char *name)
{
    int length = lstrlenA(name);
    if (tally.folderChars + length > LONGEST_PATH_CHARS)
        return false;
    int hiddenChars = HIDDEN_SUBFOLDER_CHARS + length;
    if (hiddenChars < HIDDEN_TEMPORARY_NAME_CHARS)
        hiddenChars = HIDDEN_TEMPORARY_NAME_CHARS;
    if (tally.folderChars + HIDDEN_PREFIX_CHARS + hiddenChars <= LONGEST_PATH_CHARS)
        return true;
    char path[FOLDER_FILE_CHARS];
    wsprintfA(path, "%s%s", tally.folderSlash, name);
    return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES;
}

int TallyEntry(void *context, const CentralDirEntry *entry)
{
    Tally &tally = *static_cast<Tally *>(context);
    if (entry->isFolder)
        return 1;  // the engine writes nothing for it
    if (lstrcmpiA(entry->leaf, MAIN_PROGRAM_STORED) == 0)
        tally.hasMainProgram = 1;
    if (!tally.hiddenEntry[0] && lstrcmpiA(entry->leaf, HIDDEN_FOLDER_NAME) == 0)
        lstrcpynA(tally.hiddenEntry, entry->leaf, sizeof tally.hiddenEntry);
    if (!tally.nameTooLong) {
        // The engine creates the last component in the ANSI character set, of the same length.
        if (lstrlenA(entry->leaf) > LONGEST_PATH_CHARS) {
            tally.nameTooLong = 1;
        } else {
            char name[TK_PATH_CHARS];
            lstrcpynA(name, entry->leaf, sizeof name);
            OemToCharA(name, name);
            tally.nameTooLong = !NameFits(tally, name);
        }
    }
    tally.needBytes += WholeClusters(entry->uncompressedSize, tally.clusterBytes);
    return 1;
}

int32_t ReadAt(void *context, uint64_t offset, void *buffer, uint32_t count)
{
    HANDLE file = static_cast<HANDLE>(context);
    LONG high = (LONG)(offset >> 32);
    SetLastError(NO_ERROR);
    if (SetFilePointer(file, (LONG)(DWORD)offset, &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER
        && GetLastError() != NO_ERROR)
        return -1;
    DWORD done = 0;
    while (done < count) {
        DWORD got = 0;
        if (!ReadFile(file, static_cast<char *>(buffer) + done, count - done, &got, NULL))
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return (int32_t)done;
}

// A refusal in the engine's manner: its text, the system's caption, owned by owner; returns 0 with
// end filled.
int ShowEngineRefusal(HWND owner, UINT id, const char *text, RunEnd *end)
{
    ShowMessageText(owner, id, text, NULL, MB_ICONERROR);
    return EndAfterMessage(end, id);
}

// Reads the archive's directory into the tally; 0 after the engine's refusal has been shown, with
// end filled.
int ReadDirectory(HWND owner, const char *archivePath, Tally *tally, RunEnd *end)
{
    char text[REFUSAL_TEXT_CHARS];
    HANDLE file = CreateFileA(archivePath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        char oemName[FOLDER_FILE_CHARS];
        lstrcpynA(oemName, archivePath, sizeof oemName);
        CharToOemA(oemName, oemName);  // as the engine names an archive it cannot open
        wsprintfA(text, LoadMessage(MSG_CANT_OPEN_INPUT), oemName);
        return ShowEngineRefusal(owner, MSG_CANT_OPEN_INPUT, text, end);
    }
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    CentralDirInfo info;
    ReadCentralDirectory(ReadAt, file, (uint64_t)high << 32 | low, TallyEntry, tally, &info);
    CloseHandle(file);
    Trace("Forecast: the archive's directory lists %u entries, %u found, status %d", (unsigned)info.listed,
          (unsigned)info.found, (int)info.status);
    if (info.status != CENTRAL_DIR_OK) {
        FormatCentralDirRefusal(&info, archivePath, text, sizeof text);
        return ShowEngineRefusal(owner, CentralDirMessage(info.status), text, end);
    }
    return 1;
}

// The names the run writes besides the archive's entries.
bool ProductNamesFit(const Tally &tally)
{
    for (int row = 0; CompanionFiles[row].name; ++row) {
        char name[TK_PATH_CHARS];
        CompanionDestinationName(CompanionFiles[row], name);
        if (!NameFits(tally, name))
            return false;
    }
    return NameFits(tally, STUB_FILE_NAME) && NameFits(tally, MAIN_PROGRAM_FILE) && NameFits(tally, MAIN_PROGRAM_STORED);
}

// The companion files' expanded sizes and the stub, each in whole clusters.
ULONGLONG ProductFilesSpace(DWORD clusterBytes)
{
    ULONGLONG bytes = 0;
    for (int row = 0; CompanionFiles[row].name; ++row) {
        char source[FOLDER_FILE_CHARS];
        wsprintfA(source, "%s%s", setupState.sourceDir, CompanionFiles[row].name);
        WIN32_FIND_DATAA data;
        if (FileExists(source, &data))
            bytes += WholeClusters(GetExpandedSize(source, data.nFileSizeLow), clusterBytes);
    }
    if (LoadStubResource())
        bytes += WholeClusters(stubSize, clusterBytes);
    return bytes;
}

long ShownKB(ULONGLONG kb)
{
    return (long)(kb > LARGEST_SHOWN_KB ? LARGEST_SHOWN_KB : kb);
}
}  // namespace

int ForecastInstallation(HWND owner, const char *archivePath, RunEnd *end)
{
    Tally tally;
    ZeroMemory(&tally, sizeof tally);
    tally.folderSlash = setupState.installDirSlash;
    tally.folderChars = lstrlenA(tally.folderSlash);
    // The volume is measured first, as the entries' sizes are rounded to its clusters; a volume
    // that cannot be measured (a drive or server that does not exist) is left to the folder's
    // creation to refuse.
    VolumeSpace space;
    int measured = MeasureVolume(tally.folderSlash, LookUpDiskFreeSpaceEx(), &space);
    tally.clusterBytes = measured ? space.clusterBytes : 1;

    // 1: the archive's directory.
    if (!ReadDirectory(owner, archivePath, &tally, end))
        return 0;
    if (tally.hiddenEntry[0]) {
        // The run's own hidden folder cannot be an entry: the medium is damaged.
        char path[FOLDER_FILE_CHARS];
        wsprintfA(path, "%s%s", tally.folderSlash, tally.hiddenEntry);
        char text[REFUSAL_TEXT_CHARS];
        wsprintfA(text, LoadMessage(MSG_UNSAFE_NAME), path);
        return ShowEngineRefusal(owner, MSG_UNSAFE_NAME, text, end);
    }
    if (!tally.hasMainProgram) {
        ShowFormattedMessage(owner, MSG_NO_MAIN_PROGRAM, MB_ICONERROR, archivePath);
        return EndAfterMessage(end, MSG_NO_MAIN_PROGRAM);
    }

    // 2: names that fit.
    if (tally.nameTooLong || !ProductNamesFit(tally)) {
        Trace("Forecast: a name the run writes does not fit with the folder %s", tally.folderSlash);
        ShowFormattedMessage(owner, MSG_INVALID_FOLDER, MB_ICONERROR);
        return EndAfterMessage(end, MSG_INVALID_FOLDER);
    }

    // 3: free space. Files the run replaces are moved aside, not deleted, until the end: their
    // space is not counted as free.
    if (!measured)
        return 1;
    ULONGLONG need = tally.needBytes + ProductFilesSpace(space.clusterBytes);
    Trace("Forecast: the installation needs %lu KiB", (DWORD)((need + 1023) >> 10 > 0xFFFFFFFFull ? 0xFFFFFFFFull : (need + 1023) >> 10));
    if (need <= space.freeBytes)
        return 1;
    long freeKB = ShownKB(space.freeBytes >> 10);
    long needKB = ShownKB((need + 1023) >> 10);
    const char *folder = setupState.installDir;
    if (IsSlash((unsigned char)folder[0])) {
        ShowFormattedMessage(owner, MSG_NETWORK_LOW_DISK_SPACE, MB_ICONERROR, folder, freeKB, needKB);
        return EndAfterMessage(end, MSG_NETWORK_LOW_DISK_SPACE);
    }
    ShowFormattedMessage(owner, MSG_LOW_DISK_SPACE, MB_ICONERROR, (int)(folder[0] & ~0x20), freeKB, needKB);
    return EndAfterMessage(end, MSG_LOW_DISK_SPACE);
}
