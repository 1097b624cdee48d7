// The transaction over the install folder: files the run replaces are moved aside into the hidden
// folder, files and folders it creates are noted, all in a record written ahead of each change;
// the undo puts the folder back, the commit deletes what was moved aside.
#include "setup/transaction.h"

#include <direct.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "common/folders.h"
#include "common/names.h"
#include "common/product.h"
#include "common/system_library.h"
#include "setup/exit_codes.h"
#include "setup/name_rule.h"
#include "setup/setup_state.h"
#include "setup/trace.h"
#include "unzip/output_hooks.h"
#include "unzip/unzip.h"

namespace {
// In the hidden folder: the files moved aside under their own names; the record, named as the
// hidden folder itself, which no file of the install folder can be; new files to be put over a
// name, numbered (TEMPORARY_FORMAT), under a number no name of the folder has.
const char *const RECORD_NAME = HIDDEN_FOLDER_NAME;
const char TEMPORARY_FORMAT[] = "~TK%05X.NEW";
static_assert(sizeof "~TK00000.NEW" - 1 == HIDDEN_TEMPORARY_NAME_CHARS,
              "the forecast keeps room in the hidden folder for a temporary name of five digits");
// Files moved aside go into sub-folders of the hidden folder, named by their number in hex, of at
// most this many names each: under Wine every create or rename into a folder reads the whole
// folder, so one folder of thousands of names would make an installation over an earlier one
// quadratic in its names.
const unsigned NAMES_PER_SUBFOLDER = 100;
// The deepest folder has at most one missing parent for every two characters of its text.
const int MAX_CREATED_FOLDERS = TK_PATH_CHARS / 2;
// The largest record a recovery reads: some 40 bytes for each of 100,000 changes.
const DWORD MAX_RECORD_BYTES = 4u << 20;
// A record line: a letter, a number, a name and the line break.
const int RECORD_LINE_CHARS = TK_PATH_CHARS + 32;

// The record's lines, one per change, written before it is made:
//   A n name   name moved aside into sub-folder n, or given a second name there (a hard link) until
//              the new file is put over it     C name    name created by the run
//   T n name   a new file for name written as number n, to be put over name
//   L name     something not plain stood at name and was written over (it does not come back)
//   F name     the file created for name was removed again
//   R          the commit's rename begins     K         committed
enum ChangeKind { CHANGE_ASIDE = 'A', CHANGE_CREATED = 'C', CHANGE_TEMPORARY = 'T', CHANGE_OVER_LINK = 'L' };

struct Change {
    char kind;
    unsigned number;
    const char *name;  // in the transaction's name blocks
};

// The names the run keeps (the folder's listing, each change's name) are copied into blocks that
// live until the transaction closes: a path's buffer for each would make the run's memory grow by
// a quarter of a kilobyte a file.
const unsigned NAME_BLOCK_CHARS = 16384;
static_assert(NAME_BLOCK_CHARS > TK_PATH_CHARS, "a block holds the longest name");

struct NameBlock {
    NameBlock *next;
    unsigned used;
    char text[NAME_BLOCK_CHARS];
};

// What the run knows of a name of the folder: listed at the start, linked aside (its file also
// under a name in the hidden folder, to be replaced by a new file), or created by the run.
enum NameState { NAME_UNKNOWN = 0, NAME_LISTED, NAME_LINKED, NAME_CREATED, NAME_GONE };

typedef BOOL(WINAPI *CreateHardLinkFn)(LPCSTR, LPCSTR, LPSECURITY_ATTRIBUTES);

struct NameSlot {
    const char *name;  // upper case, in the name blocks; null for a free slot
    char state;
};

struct Transaction {
    int open;
    int createdDirectly;  // the last name prepared is created under its own name, new to the run
    int placeRecorded;    // the record has the last new file put over its name; the rename failed
    char folderSlash[TK_PATH_CHARS];
    char hiddenSlash[TK_PATH_CHARS];
    HANDLE record;
    int recordFlushed;
    unsigned lastNumber;
    unsigned asideCount;  // files moved or linked aside so far
    CreateHardLinkFn createHardLink;  // null where the system or the folder's volume has no links
    Change *changes;
    int changeCount;
    int changeCapacity;
    NameBlock *nameBlocks;  // the newest first
    NameSlot *names;
    unsigned nameCount;
    unsigned nameCapacity;  // a power of two
    // The folders created for the install folder, by the length of their text in it, deepest first.
    int createdFolders[MAX_CREATED_FOLDERS];
    int createdFolderCount;
    char folder[TK_PATH_CHARS];
};

Transaction txn;

// ---- the names of the folder, in a hash table of upper-case names (open addressing) ----

// A copy of name in the name blocks; null when no memory is left.
const char *KeepName(const char *name)
{
    unsigned length = (unsigned)lstrlenA(name) + 1;
    if (length > TK_PATH_CHARS)
        length = TK_PATH_CHARS;
    if (!txn.nameBlocks || txn.nameBlocks->used + length > NAME_BLOCK_CHARS) {
        NameBlock *block = static_cast<NameBlock *>(malloc(sizeof(NameBlock)));
        if (!block)
            return NULL;
        block->next = txn.nameBlocks;
        block->used = 0;
        txn.nameBlocks = block;
    }
    char *kept = txn.nameBlocks->text + txn.nameBlocks->used;
    lstrcpynA(kept, name, (int)length);
    txn.nameBlocks->used += length;
    return kept;
}

void FreeNameBlocks()
{
    while (txn.nameBlocks) {
        NameBlock *next = txn.nameBlocks->next;
        free(txn.nameBlocks);
        txn.nameBlocks = next;
    }
}

void UpperName(const char *name, char *upper)
{
    lstrcpynA(upper, name, TK_PATH_CHARS);
    CharUpperBuffA(upper, lstrlenA(upper));
}

unsigned HashName(const char *upper)
{
    unsigned hash = 2166136261u;  // FNV-1a
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(upper); *p; ++p)
        hash = (hash ^ *p) * 16777619u;
    return hash;
}

NameSlot *FindSlot(NameSlot *slots, unsigned capacity, const char *upper)
{
    unsigned i = HashName(upper) & (capacity - 1);
    while (slots[i].name && strcmp(slots[i].name, upper) != 0)
        i = (i + 1) & (capacity - 1);
    return &slots[i];
}

bool GrowNames()
{
    unsigned capacity = txn.nameCapacity ? txn.nameCapacity * 2 : 256;
    NameSlot *slots = static_cast<NameSlot *>(calloc(capacity, sizeof(NameSlot)));
    if (!slots)
        return false;
    for (unsigned i = 0; i < txn.nameCapacity; ++i)
        if (txn.names[i].name)
            *FindSlot(slots, capacity, txn.names[i].name) = txn.names[i];
    free(txn.names);
    txn.names = slots;
    txn.nameCapacity = capacity;
    return true;
}

int GetNameState(const char *name)
{
    if (!txn.nameCapacity)
        return NAME_UNKNOWN;
    char upper[TK_PATH_CHARS];
    UpperName(name, upper);
    return FindSlot(txn.names, txn.nameCapacity, upper)->state;
}

bool SetNameState(const char *name, int state)
{
    if ((txn.nameCount + 1) * 2 > txn.nameCapacity && !GrowNames())
        return false;
    char upper[TK_PATH_CHARS];
    UpperName(name, upper);
    NameSlot *slot = FindSlot(txn.names, txn.nameCapacity, upper);
    if (!slot->name) {
        slot->name = KeepName(upper);
        if (!slot->name)
            return false;
        ++txn.nameCount;
    }
    slot->state = static_cast<char>(state);
    return true;
}

void FreeNames()
{
    free(txn.names);
    txn.names = NULL;
    txn.nameCount = txn.nameCapacity = 0;
}

// One listing of the folder at the start: its long and short names, the hidden folder left out.
bool ListFolder()
{
    char pattern[FOLDER_FILE_CHARS];
    wsprintfA(pattern, "%s*", txn.folderSlash);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return true;
    bool ok = true;
    do {
        const char *name = found.cFileName;
        if (lstrcmpA(name, ".") == 0 || lstrcmpA(name, "..") == 0 || lstrcmpiA(name, HIDDEN_FOLDER_NAME) == 0)
            continue;
        ok = SetNameState(name, NAME_LISTED) && (!found.cAlternateFileName[0]
                                                 || SetNameState(found.cAlternateFileName, NAME_LISTED));
    } while (ok && FindNextFileA(search, &found));
    FindClose(search);
    return ok;
}

// ---- the record ----

void RecordLine(const char *format, ...)
{
    if (!txn.record)
        return;
    char line[RECORD_LINE_CHARS];
    va_list values;
    va_start(values, format);
    int length = wvsprintfA(line, format, values);
    va_end(values);
    if (length < 0 || length > RECORD_LINE_CHARS - 3)
        length = RECORD_LINE_CHARS - 3;
    line[length++] = '\r';
    line[length++] = '\n';
    DWORD written;
    WriteFile(txn.record, line, length, &written, NULL);
    // Once, before the first change: a run killed later leaves a record its next run can read.
    if (!txn.recordFlushed) {
        FlushFileBuffers(txn.record);
        txn.recordFlushed = 1;
    }
}

bool NoteChange(char kind, unsigned number, const char *name)
{
    if (txn.changeCount == txn.changeCapacity) {
        int capacity = txn.changeCapacity ? txn.changeCapacity * 2 : 64;
        Change *grown = static_cast<Change *>(realloc(txn.changes, capacity * sizeof(Change)));
        if (!grown)
            return false;
        txn.changes = grown;
        txn.changeCapacity = capacity;
    }
    const char *kept = KeepName(name);
    if (!kept)
        return false;
    Change &change = txn.changes[txn.changeCount++];
    change.kind = kind;
    change.number = number;
    change.name = kept;
    return true;
}

// The path of a name in the hidden folder; false when it does not fit.
bool HiddenPath(const char *name, char *path)
{
    if (!txn.hiddenSlash[0] || lstrlenA(txn.hiddenSlash) + lstrlenA(name) >= TK_PATH_CHARS)
        return false;
    wsprintfA(path, "%s%s", txn.hiddenSlash, name);
    return true;
}

// The path of a file moved aside, in the sub-folder of its number (made first when make is set);
// false when it does not fit.
bool AsidePath(unsigned subfolder, const char *name, char *path, bool make)
{
    char sub[16];
    wsprintfA(sub, "%X", subfolder);
    if (!txn.hiddenSlash[0] || lstrlenA(txn.hiddenSlash) + lstrlenA(sub) + 1 + lstrlenA(name) >= TK_PATH_CHARS)
        return false;
    if (make) {
        wsprintfA(path, "%s%s", txn.hiddenSlash, sub);
        CreateDirectoryA(path, NULL);  // one already there is the one to use
    }
    wsprintfA(path, "%s%s\\%s", txn.hiddenSlash, sub, name);
    return true;
}

void TemporaryName(unsigned number, char *name)
{
    wsprintfA(name, TEMPORARY_FORMAT, number);
}

// The last component of path when it lies directly in the install folder; null otherwise.
const char *LeafInFolder(const char *path)
{
    int length = lstrlenA(txn.folderSlash);
    if (lstrlenA(path) <= length)
        return NULL;
    char head[TK_PATH_CHARS];
    lstrcpynA(head, path, length + 1);
    if (lstrcmpiA(head, txn.folderSlash) != 0)
        return NULL;
    const char *leaf = path + length;
    return *FindSeparator(leaf) ? NULL : leaf;
}

typedef BOOL(WINAPI *SetFileInfoFn)(HANDLE, int, LPVOID, DWORD);
typedef LONG(WINAPI *NtSetInformationFileFn)(HANDLE, PVOID, PVOID, ULONG, int);

// A new name given to an open file, as SetFileInformationByHandle's rename (FILE_RENAME_INFO) and
// the system's link class (FILE_LINK_INFORMATION) both lay it out on 32-bit Windows (the SDK
// declares neither before Vista): the name an NT path ("\??\C:\...") of at most a path's length.
const int FILE_RENAME_INFO_CLASS = 3;
const int FILE_LINK_INFORMATION_CLASS = 11;
struct NewNameInfo {
    BOOL replaceIfExists;
    HANDLE rootDirectory;
    DWORD fileNameLength;  // in bytes, without a terminator
    WCHAR fileName[TK_PATH_CHARS + 8];
};

// Fills info with path (a drive's full path) as an NT path; false for a network path or one that
// does not convert.
bool SetNewName(const char *path, BOOL replace, NewNameInfo *info)
{
    if (path[0] == '\\' || path[0] == '\0' || path[1] != ':')
        return false;
    info->replaceIfExists = replace;
    info->rootDirectory = NULL;
    static const WCHAR prefix[] = L"\\??\\";
    const int prefixChars = (int)(sizeof prefix / sizeof prefix[0]) - 1;
    lstrcpyW(info->fileName, prefix);
    int chars = MultiByteToWideChar(AreFileApisANSI() ? CP_ACP : CP_OEMCP, 0, path, -1, info->fileName + prefixChars,
                                    TK_PATH_CHARS);
    if (chars <= 1)
        return false;
    info->fileNameLength = (DWORD)(prefixChars + chars - 1) * sizeof(WCHAR);
    return true;
}

// Gives the file a second name, aside. Through the handle the name test opened it with, where
// the system's NtSetInformationFile is there (NT), which spares CreateHardLinkA's own open of the
// file by name (about a sixth of a millisecond a file under Wine); by name when that fails, so
// that the error is the system's own for the call.
bool LinkAside(HANDLE file, const char *path, const char *aside)
{
    static const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    static const NtSetInformationFileFn setInformation =
        ntdll ? LibraryEntry<NtSetInformationFileFn>(ntdll, "NtSetInformationFile") : NULL;
    NewNameInfo info;
    if (setInformation && file != INVALID_HANDLE_VALUE && SetNewName(aside, FALSE, &info)) {
        ULONG_PTR ioStatus[2];  // the status block: its status and information
        if (setInformation(file, ioStatus, &info, sizeof info, FILE_LINK_INFORMATION_CLASS) >= 0)
            return true;
    }
    return txn.createHardLink(aside, path, NULL) != FALSE;
}

// Moves a plain file aside into the hidden folder, or with link set gives it a second name there
// (through its open handle when given); the record has it first.
bool MoveAside(const char *path, const char *leaf, bool link = false, HANDLE file = INVALID_HANDLE_VALUE)
{
    char aside[FOLDER_FILE_CHARS];
    unsigned subfolder = txn.asideCount / NAMES_PER_SUBFOLDER;
    if (!AsidePath(subfolder, leaf, aside, txn.asideCount % NAMES_PER_SUBFOLDER == 0)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    if (!NoteChange(CHANGE_ASIDE, subfolder, leaf))
        return false;
    RecordLine("A %X %s", subfolder, leaf);
    if (link ? LinkAside(file, path, aside) : MoveFileA(path, aside)) {
        ++txn.asideCount;
        Trace(link ? "Linked aside: %s" : "Moved aside: %s", leaf);
        return true;
    }
    DWORD error = GetLastError();
    --txn.changeCount;
    if (link) {
        // A volume without links (FAT) refuses every one: the run moves files aside from now on.
        if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED)
            txn.createHardLink = NULL;
        SetLastError(error);
        return false;
    }
    NoteFailedCall(error);
    Trace("Could not move %s aside (error %lu)", leaf, error);
    SetLastError(error);
    return false;
}

// Puts a file moved or linked aside back under its name: where the name is still the file's
// second name (the new file never replaced it), the hidden one is deleted; else the file is moved
// back. False when it stays aside.
bool PutBack(const char *aside, const char *path)
{
    if (IsSecondName(path, aside))
        return DeleteFileA(aside) != FALSE;
    return MoveFileA(aside, path) != FALSE;
}

// The name for which an output file is about to be created: refused when it is the hidden
// folder's; a plain file there linked aside where the volume has links, else moved aside; over a
// file linked aside, anything not plain, or a name the run wrote already, the new file is written
// under a number in the hidden folder (created) and put over the name by PutOutputInPlace.
// Linking keeps the name in place: under Wine creating a name that is not there reads the whole
// folder, replacing one that is does not, so an installation over an earlier one costs no more
// than a fresh one.
int PrepareOutput(const char *path, char *created, unsigned createdSize, PlatformCreateReason *reason)
{
    created[0] = '\0';
    txn.createdDirectly = 0;
    txn.placeRecorded = 0;
    const char *leaf = LeafInFolder(path);
    if (!leaf) {
        *reason = PLATFORM_CREATE_BAD_NAME;
        return 0;
    }
    if (lstrcmpiA(leaf, HIDDEN_FOLDER_NAME) == 0) {
        Trace("%s is the setup's own folder: not written", leaf);
        *reason = PLATFORM_CREATE_OUTSIDE;
        return 0;
    }
    int state = GetNameState(leaf);
    NameStanding standing = NAME_ABSENT;
    // A plain name's handle, kept from its test for the link, closed right after it.
    HANDLE tested = INVALID_HANDLE_VALUE;
    if (state == NAME_LISTED)
        standing = ExamineNameKept(txn.folderSlash, path, &tested);
    if (state == NAME_LISTED && standing == NAME_PLAIN) {
        bool linked = txn.createHardLink && MoveAside(path, leaf, true, tested);
        if (tested != INVALID_HANDLE_VALUE)
            CloseHandle(tested);
        if (linked) {
            if (!SetNameState(leaf, NAME_LINKED)) {
                *reason = PLATFORM_CREATE_OTHER;
                return 0;
            }
            state = NAME_LINKED;
        } else if (!MoveAside(path, leaf)) {
            *reason = PlatformReasonOfError(GetLastError());
            return 0;
        }
    }
    if (state != NAME_CREATED && state != NAME_LINKED && standing != NAME_NOT_PLAIN) {
        if (!NoteChange(CHANGE_CREATED, 0, leaf) || !SetNameState(leaf, NAME_CREATED)) {
            *reason = PLATFORM_CREATE_OTHER;
            return 0;
        }
        RecordLine("C %s", leaf);
        txn.createdDirectly = 1;
        return 1;
    }
    // A number whose name the folder does not hold, so that no file moved aside can have it.
    char name[TK_PATH_CHARS];
    unsigned number;
    do {
        number = ++txn.lastNumber;
        TemporaryName(number, name);
    } while (GetNameState(name) != NAME_UNKNOWN);
    char temporary[FOLDER_FILE_CHARS];
    if (!HiddenPath(name, temporary) || (unsigned)lstrlenA(temporary) >= createdSize
        || !NoteChange(CHANGE_TEMPORARY, number, leaf)) {
        *reason = PLATFORM_CREATE_OTHER;
        return 0;
    }
    RecordLine("T %05X %s", number, leaf);
    lstrcpyA(created, temporary);
    return 1;
}

// The file given to PutOutputInPlace and DiscardOutput: null when nothing was created, else
// created or, when that is empty or path itself, path.
const char *CreatedFile(const char *path, const char *created)
{
    if (!created)
        return NULL;
    return created[0] && lstrcmpiA(created, path) != 0 ? created : path;
}

int PlaceOpenOutput(const char *path, const char *created, void *file);
int PutOutputInPlace(const char *path, const char *created);
void DiscardOutput(const char *path, const char *created);

int HookPrepare(const char *path, char *createPath, unsigned createPathSize, PlatformCreateReason *reason)
{
    return PrepareOutput(path, createPath, createPathSize, reason);
}

const PlatformOutputHooks outputHooks = {HookPrepare, PlaceOpenOutput, PutOutputInPlace, DiscardOutput};

void CloseTransaction()
{
    if (txn.record != INVALID_HANDLE_VALUE && txn.record)
        CloseHandle(txn.record);
    txn.record = NULL;
    free(txn.changes);
    txn.changes = NULL;
    txn.changeCount = txn.changeCapacity = 0;
    FreeNames();
    FreeNameBlocks();
    txn.open = 0;
    PlatformSetOutputHooks(NULL);
}

// Removes the record and the hidden folder, once nothing in it is needed any more.
void RemoveHiddenFolder()
{
    if (!txn.hiddenSlash[0])
        return;
    char recordPath[FOLDER_FILE_CHARS];
    wsprintfA(recordPath, "%s%s", txn.hiddenSlash, RECORD_NAME);
    if (txn.record)
        CloseHandle(txn.record);
    txn.record = NULL;
    DeleteFileA(recordPath);
    for (unsigned sub = 0; txn.asideCount && sub <= (txn.asideCount - 1) / NAMES_PER_SUBFOLDER; ++sub) {
        char subfolder[TK_PATH_CHARS];
        wsprintfA(subfolder, "%s%X", txn.hiddenSlash, sub);
        RemoveDirectoryA(subfolder);
    }
    char hidden[TK_PATH_CHARS];
    lstrcpyA(hidden, txn.hiddenSlash);
    hidden[lstrlenA(hidden) - 1] = '\0';
    if (!RemoveDirectoryA(hidden))
        Trace("Could not remove %s (error %lu)", hidden, GetLastError());
}

// Removes the folders created for the install folder, deepest first, while they are empty.
void RemoveCreatedFolders()
{
    if (!txn.createdFolderCount)
        return;
    // Windows cannot remove a folder that is a process's current folder (Wine can): the run's
    // current folder is the install folder once entered, so it moves to the medium's first.
    SetCurrentDirectoryA(setupState.sourceDir);
    for (int i = 0; i < txn.createdFolderCount; ++i) {
        char folder[TK_PATH_CHARS];
        lstrcpynA(folder, txn.folder, txn.createdFolders[i] + 1);
        if (!RemoveDirectoryA(folder)) {
            Trace("Could not remove the folder %s (error %lu)", folder, GetLastError());
            break;
        }
        Trace("Removed the folder %s", folder);
    }
    txn.createdFolderCount = 0;
}

// Notes the install folder and those of its parents that do not exist yet, deepest first.
void NoteMissingFolders(const char *folder)
{
    txn.createdFolderCount = 0;
    lstrcpynA(txn.folder, folder, TK_PATH_CHARS);
    char text[TK_PATH_CHARS];
    lstrcpyA(text, folder);
    while (txn.createdFolderCount < MAX_CREATED_FOLDERS && GetFileAttributesA(text) == INVALID_FILE_ATTRIBUTES) {
        txn.createdFolders[txn.createdFolderCount++] = lstrlenA(text);
        char *separator = FindLastSeparator(text);
        if (!separator || separator == text)
            break;
        *separator = '\0';
    }
}

// The hidden folder, made for this run, hidden: one that is there already is left to the run
// that made it. In a folder whose name leaves no room for the hidden folder's names the run keeps
// its record in memory alone; nothing can be moved aside there, and the forecast has refused such a
// folder when it holds names the run writes.
bool MakeHiddenFolder()
{
    char hidden[TK_PATH_CHARS];
    txn.hiddenSlash[0] = '\0';
    txn.record = NULL;
    if (lstrlenA(txn.folderSlash) + 2 * lstrlenA(HIDDEN_FOLDER_NAME) + 1 >= TK_PATH_CHARS) {
        Trace("No room for %s in %s: the run keeps no record", HIDDEN_FOLDER_NAME, txn.folderSlash);
        return true;
    }
    wsprintfA(hidden, "%s%s", txn.folderSlash, HIDDEN_FOLDER_NAME);
    if (!CreateDirectoryA(hidden, NULL)) {
        NoteFailedCall(GetLastError());
        Trace("Could not create %s (error %lu)", hidden, GetLastError());
        return false;
    }
    SetFileAttributesA(hidden, FILE_ATTRIBUTE_HIDDEN);
    wsprintfA(txn.hiddenSlash, "%s\\", hidden);
    char recordPath[FOLDER_FILE_CHARS];
    wsprintfA(recordPath, "%s%s", txn.hiddenSlash, RECORD_NAME);
    txn.record = CreateFileA(recordPath, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (txn.record == INVALID_HANDLE_VALUE) {
        txn.record = NULL;
        RemoveDirectoryA(hidden);
        return false;
    }
    return true;
}
}  // namespace

bool TransactionOpen()
{
    return txn.open != 0;
}

const char *TransactionFolder()
{
    return txn.open ? txn.folderSlash : "";
}

int OpenTransaction(const char *folder, const char *folderSlash)
{
    UndoTransaction();
    NoteMissingFolders(folder);
    if (_chdir(folder) != 0) {
        char writable[TK_PATH_CHARS];
        lstrcpynA(writable, folder, sizeof writable);
        if (MakeDirPath(writable) != 0 || _chdir(folder) != 0) {
            RemoveCreatedFolders();
            return 0;
        }
    }
    for (int i = txn.createdFolderCount - 1; i >= 0; --i) {
        char created[TK_PATH_CHARS];
        lstrcpynA(created, folder, txn.createdFolders[i] + 1);
        Trace("Created the folder %s", created);
    }
    lstrcpynA(txn.folderSlash, folderSlash, TK_PATH_CHARS);
    txn.recordFlushed = 0;
    txn.lastNumber = 0;
    txn.asideCount = 0;
    // Windows 2000 and later; looked up so that the program still loads on the systems before.
    txn.createHardLink = LibraryEntry<CreateHardLinkFn>(GetModuleHandleA("kernel32.dll"), "CreateHardLinkA");
    if (!MakeHiddenFolder()) {
        RemoveCreatedFolders();
        return 0;
    }
    txn.open = 1;
    if (!ListFolder()) {
        UndoTransaction();
        return 0;
    }
    PlatformSetOutputHooks(&outputHooks);
    return 1;
}

namespace {
// The new file of the hidden folder is now the name's: what the record and the run know of it.
void NotePutInPlace(const char *leaf, int state)
{
    if (state != NAME_CREATED && state != NAME_LINKED) {
        Trace("%s was not a plain file of the folder (a link?): written over; an undo does not bring it back", leaf);
        NoteChange(CHANGE_OVER_LINK, 0, leaf);
        RecordLine("L %s", leaf);
    }
    NoteChange(CHANGE_CREATED, 0, leaf);
    SetNameState(leaf, NAME_CREATED);
}

// Before the file written in full is closed: renames it over path through its own handle, which
// spares the open of the file by name and the look at the destination that MoveFileExA makes
// (about a fifth of a millisecond a file under Wine). Like MoveFileExA it replaces a link itself
// and fails over a folder or a junction; then, and where the call is missing (before Vista) or
// the path is no drive's, PutOutputInPlace tries by name once the file is closed.
int PlaceOpenOutput(const char *path, const char *created, void *file)
{
    static const SetFileInfoFn setFileInfo =
        LibraryEntry<SetFileInfoFn>(GetModuleHandleA("kernel32.dll"), "SetFileInformationByHandle");
    const char *temporary = CreatedFile(path, created);
    if (!txn.open || !setFileInfo || !temporary || temporary == path)
        return 0;
    const char *leaf = LeafInFolder(path);
    if (!leaf)
        return 0;
    NewNameInfo rename;
    if (!SetNewName(path, TRUE, &rename))
        return 0;
    int state = GetNameState(leaf);
    RecordLine("C %s", leaf);
    if (!setFileInfo(static_cast<HANDLE>(file), FILE_RENAME_INFO_CLASS, &rename, sizeof rename)) {
        txn.placeRecorded = 1;  // the record has the change already
        return 0;
    }
    NotePutInPlace(leaf, state);
    return 1;
}

// After the closed file was written in full: puts created over path. 1, or 0 when it cannot be
// (the file written is removed).
int PutOutputInPlace(const char *path, const char *created)
{
    const char *file = CreatedFile(path, created);
    if (!txn.open || !file || file == path)
        return 1;
    const char *leaf = LeafInFolder(path);
    if (!leaf)
        return 0;
    int state = GetNameState(leaf);
    if (!txn.placeRecorded)
        RecordLine("C %s", leaf);
    txn.placeRecorded = 0;
    // Replaces a link itself, not what it points to; fails over a folder or a junction.
    BOOL moved = MoveFileExA(file, path, MOVEFILE_REPLACE_EXISTING);
    // Windows 95 to ME has no MoveFileExA, and no links: the name is a file this run wrote.
    if (!moved && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED && state == NAME_CREATED
        && ExamineName(txn.folderSlash, path) == NAME_PLAIN)
        moved = DeleteFileA(path) && MoveFileA(file, path);
    if (!moved) {
        NoteFailedCall(GetLastError());
        Trace("Could not put the new %s in place (error %lu)", leaf, GetLastError());
        DeleteFileA(file);
        return 0;
    }
    NotePutInPlace(leaf, state);
    return 1;
}

// Removes a closed output file that is partly written or damaged, or forgets a failed create.
void DiscardOutput(const char *path, const char *created)
{
    const char *file = CreatedFile(path, created);
    // Without a transaction a part written stays, as before: the next run replaces it.
    if (!txn.open)
        return;
    const char *leaf = LeafInFolder(path);
    if (!leaf)
        return;
    if (file == path) {
        if (GetNameState(leaf) == NAME_CREATED && ExamineName(txn.folderSlash, path) == NAME_PLAIN)
            DeleteFileA(path);
        RecordLine("F %s", leaf);
        SetNameState(leaf, NAME_GONE);
    } else if (file) {
        DeleteFileA(file);  // a numbered file of the hidden folder
    } else if (txn.createdDirectly) {
        // The create under the name itself failed: what stands there is not the run's.
        RecordLine("F %s", leaf);
        SetNameState(leaf, NAME_GONE);
    }
}
}  // namespace

int SetAside(const char *path)
{
    if (!txn.open) {
        NameStanding standing = ExamineName(setupState.installDirSlash, path);
        return standing == NAME_ABSENT || (standing == NAME_PLAIN && DeleteFileA(path));
    }
    const char *leaf = LeafInFolder(path);
    if (!leaf)
        return 0;
    NameStanding standing = ExamineName(txn.folderSlash, path);
    if (standing == NAME_ABSENT)
        return 1;
    if (standing != NAME_PLAIN) {
        Trace("%s is not a plain file of the folder: left alone", leaf);
        return 0;
    }
    if (!MoveAside(path, leaf))
        return 0;
    SetNameState(leaf, NAME_GONE);
    return 1;
}

void BeginCommit()
{
    if (!txn.open)
        return;
    RecordLine("R");
    FlushFileBuffers(txn.record);
}

void FinishCommit()
{
    if (!txn.open)
        return;
    RecordLine("K");
    int left = 0;
    for (int i = 0; i < txn.changeCount; ++i) {
        if (txn.changes[i].kind != CHANGE_ASIDE)
            continue;
        char aside[FOLDER_FILE_CHARS];
        if (!AsidePath(txn.changes[i].number, txn.changes[i].name, aside, false) || !DeleteFileA(aside)) {
            // A held old file; the next run removes it.
            Trace("Could not delete the old %s (error %lu)", txn.changes[i].name, GetLastError());
            ++left;
        }
    }
    if (!left)
        RemoveHiddenFolder();
    Trace("Installation committed");
    CloseTransaction();
}

void UndoTransaction()
{
    if (!txn.open) {
        txn.createdFolderCount = 0;
        return;
    }
    Trace("Undoing the changes in %s", txn.folderSlash);
    int failed = 0;
    for (int i = txn.changeCount - 1; i >= 0; --i) {
        const Change &change = txn.changes[i];
        char path[FOLDER_FILE_CHARS];
        wsprintfA(path, "%s%s", txn.folderSlash, change.name);
        char hiddenName[TK_PATH_CHARS];
        if (change.kind == CHANGE_TEMPORARY)
            TemporaryName(change.number, hiddenName);
        else
            lstrcpyA(hiddenName, change.name);
        char numbered[FOLDER_FILE_CHARS];
        bool fits = change.kind == CHANGE_ASIDE ? AsidePath(change.number, change.name, numbered, false)
                                                : HiddenPath(hiddenName, numbered);
        if (!fits)
            numbered[0] = '\0';
        switch (change.kind) {
        case CHANGE_CREATED:
            if (GetNameState(change.name) != NAME_CREATED)
                break;
            SetNameState(change.name, NAME_GONE);
            {
                NameStanding standing = ExamineName(txn.folderSlash, path);
                if (standing == NAME_ABSENT || (standing == NAME_PLAIN && DeleteFileA(path)))
                    break;
                Trace("Could not remove %s (error %lu)", change.name, GetLastError());
                ++failed;
            }
            break;
        case CHANGE_TEMPORARY:
            DeleteFileA(numbered);
            break;
        case CHANGE_ASIDE:
            if (PutBack(numbered, path)) {
                Trace("Restored %s", change.name);
            } else {
                Trace("Could not restore %s (error %lu)", change.name, GetLastError());
                ++failed;
            }
            break;
        case CHANGE_OVER_LINK:
            Trace("%s: what stood there (not a plain file) is not brought back", change.name);
            break;
        }
    }
    if (failed) {
        // The record stays for the next run.
        Trace("The undo left %d names as they are; the record stays in %s", failed, txn.hiddenSlash);
    } else {
        RemoveHiddenFolder();
    }
    CloseTransaction();
    RemoveCreatedFolders();
}

namespace {
struct RecordEntry {
    char kind;
    bool live;  // a C line whose file was not removed again by a later F line
    unsigned number;
    const char *name;  // in the record's text, each line ended where its line break was
};

// One component that the folder and the hidden folder can hold: no separator, no drive or stream
// colon, no wildcard, no "." or "..", no device, not the hidden folder's own name.
bool IsRecordName(const char *name, int maxLength)
{
    int length = lstrlenA(name);
    if (length == 0 || length > maxLength || lstrcmpA(name, ".") == 0 || lstrcmpA(name, "..") == 0
        || lstrcmpiA(name, HIDDEN_FOLDER_NAME) == 0 || IsDeviceName(name, (size_t)length))
        return false;
    for (const char *p = name; *p; ++p)
        if ((unsigned char)*p < 32 || strchr("\\/:*?\"<>|", *p))
            return false;
    return true;
}

// Parses the record's complete lines (a last line cut short is one the run never finished
// writing, and is left out); false when any line is not one the run writes.
bool ParseRecord(char *text, DWORD size, int maxName, RecordEntry *entries, int capacity, int *count, bool *commitBegun,
                 bool *committed)
{
    *count = 0;
    *commitBegun = *committed = false;
    DWORD start = 0;
    for (DWORD i = 0; i + 1 < size; ++i) {
        if (text[i] != '\r' || text[i + 1] != '\n')
            continue;
        text[i] = '\0';
        char *line = text + start;
        start = i + 2;
        ++i;
        if (memchr(line, '\n', lstrlenA(line)) || memchr(line, '\r', lstrlenA(line)))
            return false;
        char kind = line[0];
        if (kind == 'R' || kind == 'K') {
            if (line[1])
                return false;
            *(kind == 'R' ? commitBegun : committed) = true;
            continue;
        }
        if (!strchr("ACTLF", kind) || !kind || line[1] != ' ' || *count == capacity)
            return false;
        RecordEntry &entry = entries[(*count)++];
        entry.kind = kind;
        entry.live = kind == 'C';
        entry.number = 0;
        const char *name = line + 2;
        if (kind == 'T' || kind == 'A') {
            int digits = 0;
            for (char c; (c = line[2 + digits]) != ' '; ++digits) {
                if (digits == 5 || !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
                    return false;
                entry.number = entry.number * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
            }
            if (digits == 0)
                return false;
            name = line + 3 + digits;
        }
        if (!IsRecordName(name, maxName))
            return false;
        entry.name = name;
        if (kind == 'F') {
            for (int j = *count - 2; j >= 0; --j)
                if (entries[j].kind == 'C' && lstrcmpiA(entries[j].name, name) == 0) {
                    entries[j].live = false;
                    break;
                }
        }
    }
    return true;
}

// Reads the record whole, or fails (missing, not a plain file, too large, unreadable).
char *ReadRecord(const char *hiddenSlash, DWORD *size)
{
    char recordPath[FOLDER_FILE_CHARS];
    wsprintfA(recordPath, "%s%s", hiddenSlash, RECORD_NAME);
    if (ExamineName(hiddenSlash, recordPath) != NAME_PLAIN)
        return NULL;
    HANDLE file = CreateFileA(recordPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return NULL;
    DWORD length = GetFileSize(file, NULL);
    char *text = NULL;
    DWORD got = 0;
    if (length != INVALID_FILE_SIZE && length <= MAX_RECORD_BYTES)
        text = static_cast<char *>(malloc(length + 1));
    if (text && (!ReadFile(file, text, length, &got, NULL) || got != length)) {
        free(text);
        text = NULL;
    }
    CloseHandle(file);
    if (text) {
        text[length] = '\0';
        *size = length;
    }
    return text;
}

// A plain file of the hidden folder moved back under its name, when the name is free; a second
// name of the file that stands under the name (it was linked aside and never replaced) deleted.
bool MoveBack(const char *folderSlash, const char *hiddenSlash, const char *name)
{
    char aside[FOLDER_FILE_CHARS], path[FOLDER_FILE_CHARS];
    wsprintfA(aside, "%s%s", hiddenSlash, name);
    wsprintfA(path, "%s%s", folderSlash, name);
    if (IsSecondName(path, aside) && DeleteFileA(aside)) {
        Trace("Recovery: restored %s", name);
        return true;
    }
    if (ExamineName(hiddenSlash, aside) != NAME_PLAIN || ExamineName(folderSlash, path) != NAME_ABSENT
        || !MoveFileA(aside, path)) {
        Trace("Recovery: could not restore %s (error %lu)", name, GetLastError());
        return false;
    }
    Trace("Recovery: restored %s", name);
    return true;
}

// The sub-folder of the hidden folder for files moved aside under that number, in slash form, and
// how it stands; NAME_NOT_PLAIN too when its path does not fit.
NameStanding SubfolderOf(const char *hiddenSlash, unsigned number, char *subSlash)
{
    if (lstrlenA(hiddenSlash) + 8 >= TK_PATH_CHARS)
        return NAME_NOT_PLAIN;
    wsprintfA(subSlash, "%s%X", hiddenSlash, number);
    NameStanding standing = ExamineFolder(hiddenSlash, subSlash);
    lstrcatA(subSlash, "\\");
    return standing;
}

// Moves back every plain file of a folder (slash form) that the record does not name, and removes
// the folder when it is a sub-folder left empty; the count of files that could not be moved back.
int MoveBackUnrecorded(const char *folderSlash, const char *fromSlash, bool subfolder)
{
    char pattern[FOLDER_FILE_CHARS];
    wsprintfA(pattern, "%s*", fromSlash);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    int failed = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (lstrcmpA(found.cFileName, ".") == 0 || lstrcmpA(found.cFileName, "..") == 0)
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                char subSlash[FOLDER_FILE_CHARS];
                wsprintfA(subSlash, "%s%s", fromSlash, found.cFileName);
                if (!subfolder && lstrlenA(subSlash) + 1 < TK_PATH_CHARS && ExamineFolder(fromSlash, subSlash) == NAME_PLAIN) {
                    lstrcatA(subSlash, "\\");
                    failed += MoveBackUnrecorded(folderSlash, subSlash, true);
                } else {
                    Trace("Recovery: %s is not a folder of the run's: left alone", subSlash);
                    ++failed;
                }
                continue;
            }
            if (!subfolder && lstrcmpiA(found.cFileName, RECORD_NAME) == 0)
                continue;
            if (!MoveBack(folderSlash, fromSlash, found.cFileName))
                ++failed;
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    if (subfolder && !failed) {
        char folder[TK_PATH_CHARS];
        lstrcpynA(folder, fromSlash, lstrlenA(fromSlash));
        RemoveDirectoryA(folder);
    }
    return failed;
}

// Deletes a plain file of a folder (slash form) by its name, when it is there.
bool DeletePlain(const char *folderSlash, const char *name, const char *what)
{
    char path[FOLDER_FILE_CHARS];
    wsprintfA(path, "%s%s", folderSlash, name);
    NameStanding standing = ExamineName(folderSlash, path);
    if (standing == NAME_ABSENT)
        return true;
    if (standing == NAME_NOT_PLAIN) {
        Trace("Recovery: %s is not a plain file: left alone", name);
        return true;
    }
    if (DeleteFileA(path)) {
        Trace("Recovery: removed %s %s", what, name);
        return true;
    }
    Trace("Recovery: could not remove %s %s (error %lu)", what, name, GetLastError());
    return false;
}
}  // namespace

int RecoverInterruptedRun(const char *folderSlash)
{
    UndoTransaction();
    char hiddenSlash[TK_PATH_CHARS];
    if (lstrlenA(folderSlash) + lstrlenA(HIDDEN_FOLDER_NAME) + 1 >= TK_PATH_CHARS)
        return 1;
    wsprintfA(hiddenSlash, "%s%s", folderSlash, HIDDEN_FOLDER_NAME);
    NameStanding standing = ExamineFolder(folderSlash, hiddenSlash);
    if (standing == NAME_ABSENT)
        return 1;
    if (standing != NAME_PLAIN) {
        Trace("%s is not a plain folder of the install folder: the folder is refused", hiddenSlash);
        return 0;
    }
    lstrcatA(hiddenSlash, "\\");
    Trace("Recovery: %s holds the record of an interrupted run", hiddenSlash);
    DWORD size = 0;
    char *text = ReadRecord(hiddenSlash, &size);
    int capacity = size / 3 + 1;  // a line has at least three bytes
    RecordEntry *entries = text ? static_cast<RecordEntry *>(malloc(capacity * sizeof(RecordEntry))) : NULL;
    int count = 0;
    bool commitBegun = false, committed = false;
    int maxName = TK_PATH_CHARS - 1 - lstrlenA(hiddenSlash);
    if (!entries || !ParseRecord(text, size, maxName, entries, capacity, &count, &commitBegun, &committed)) {
        Trace("Recovery: the record in %s is not one this setup writes: ignored and left in place", hiddenSlash);
        free(entries);
        free(text);
        return 1;
    }
    // A commit whose rename was made (the main program in place, its extracted name gone) stands.
    if (commitBegun && !committed) {
        char extracted[FOLDER_FILE_CHARS], final[FOLDER_FILE_CHARS];
        wsprintfA(extracted, "%s%s", folderSlash, MAIN_PROGRAM_STORED);
        wsprintfA(final, "%s%s", folderSlash, MAIN_PROGRAM_FILE);
        committed = ExamineName(folderSlash, extracted) == NAME_ABSENT && ExamineName(folderSlash, final) == NAME_PLAIN;
    }
    int failed = 0;
    for (int i = count - 1; i >= 0; --i) {
        const RecordEntry &entry = entries[i];
        char temporary[TK_PATH_CHARS];
        switch (entry.kind) {
        case 'C':
            if (!committed && entry.live && !DeletePlain(folderSlash, entry.name, "the new"))
                ++failed;
            break;
        case 'T':
            TemporaryName(entry.number, temporary);
            if (!DeletePlain(hiddenSlash, temporary, "the unfinished"))
                ++failed;
            break;
        case 'A':
            {
                char subSlash[TK_PATH_CHARS], aside[FOLDER_FILE_CHARS];
                NameStanding sub = SubfolderOf(hiddenSlash, entry.number, subSlash);
                wsprintfA(aside, "%s%s", subSlash, entry.name);
                if (sub == NAME_ABSENT || (sub == NAME_PLAIN && ExamineName(subSlash, aside) == NAME_ABSENT)) {
                    Trace("Recovery: %s was never moved aside: left alone", entry.name);
                } else if (sub != NAME_PLAIN) {
                    Trace("Recovery: %s is not a plain folder: %s left alone", subSlash, entry.name);
                    ++failed;
                } else if (committed ? !DeletePlain(subSlash, entry.name, "the old")
                                     : !MoveBack(folderSlash, subSlash, entry.name)) {
                    ++failed;
                }
            }
            break;
        case 'L':
            Trace("Recovery: %s: what stood there (not a plain file) is not brought back", entry.name);
            break;
        }
    }
    free(entries);
    free(text);
    // A file of the hidden folder that the record does not name: one moved aside whose line never
    // reached the disk. After a commit, what is left there is old and goes with its folder.
    if (!committed)
        failed += MoveBackUnrecorded(folderSlash, hiddenSlash, false);
    if (failed) {
        Trace("Recovery: %d names left as they are; the record stays", failed);
        return 1;
    }
    DeletePlain(hiddenSlash, RECORD_NAME, "the record");
    // The sub-folders, empty now (RemoveDirectoryA removes no other).
    char pattern[FOLDER_FILE_CHARS];
    wsprintfA(pattern, "%s*", hiddenSlash);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            char sub[FOLDER_FILE_CHARS];
            wsprintfA(sub, "%s%s", hiddenSlash, found.cFileName);
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && lstrcmpA(found.cFileName, ".") != 0
                && lstrcmpA(found.cFileName, "..") != 0 && ExamineFolder(hiddenSlash, sub) == NAME_PLAIN)
                RemoveDirectoryA(sub);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    char hidden[TK_PATH_CHARS];
    lstrcpyA(hidden, hiddenSlash);
    hidden[lstrlenA(hidden) - 1] = '\0';
    if (RemoveDirectoryA(hidden))
        Trace("Recovery: the folder is as it was before the interrupted run");
    else
        Trace("Recovery: could not remove %s (error %lu)", hidden, GetLastError());
    return 1;
}
