/* The engine's platform calls for the Win32 build: the _l* file family, the OEM/ANSI conversions,
   the message texts and the error box (the program's, or the module's string table and
   MessageBoxA), the owner's two messages and the program's queue drain. */
#include "unzip/platform.h"

#include <windows.h>

#include <string.h>

#include "unzip/owner_messages.h"
#include "unzip/unzip_state.h"

// The program's routines, when it installed them.
static const PlatformProgram *program;

void PlatformSetProgram(const PlatformProgram *routines)
{
    program = routines;
}

static void NoteCallError(DWORD error)
{
    if (program)
        program->noteFailedCall(error);
}

PlatformFile PlatformOpenRead(const char *path)
{
    HFILE file = _lopen(path, OF_READ | OF_SHARE_DENY_WRITE);
    return file == HFILE_ERROR ? PLATFORM_NO_FILE : file;
}

// The setup's hooks, and the name the open output file was created under when a hook chose one.
static const PlatformOutputHooks *outputHooks;
static char createdName[UNZIP_PATH_CHARS];

void PlatformSetOutputHooks(const PlatformOutputHooks *hooks)
{
    outputHooks = hooks;
}

PlatformCreateReason PlatformReasonOfError(unsigned long systemError)
{
    switch (systemError) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return PLATFORM_CREATE_EXISTS;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
        return PLATFORM_CREATE_BAD_NAME;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return PLATFORM_CREATE_ACCESS_DENIED;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return PLATFORM_CREATE_DISK_FULL;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return PLATFORM_CREATE_IN_USE;
    }
    return PLATFORM_CREATE_OTHER;
}

// The access and sharing of _lcreat. With the hooks the file is created as new: truncating an
// existing name would write through whatever it leads to (a link, another file's data).
PlatformFile PlatformCreate(const char *path, PlatformCreateReason *reason)
{
    createdName[0] = '\0';
    DWORD disposition = CREATE_ALWAYS;
    if (outputHooks) {
        if (!outputHooks->prepare(path, createdName, sizeof createdName, reason)) {
            createdName[0] = '\0';
            return PLATFORM_NO_FILE;
        }
        createdName[sizeof createdName - 1] = '\0';
        disposition = CREATE_NEW;
    }
    const char *name = createdName[0] ? createdName : path;
    // A file created under another name is renamed into place later, through this handle: DELETE.
    DWORD access = GENERIC_READ | GENERIC_WRITE | (createdName[0] ? DELETE : 0);
    HANDLE file = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, disposition,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        NoteCallError(error);
        *reason = PlatformReasonOfError(error);
        // Nothing was created: the hook forgets the name it chose.
        if (outputHooks)
            outputHooks->discard(path, NULL);
        createdName[0] = '\0';
        return PLATFORM_NO_FILE;
    }
    NoteCallError(0);
    // The handle serves as the _l* family's HFILE.
    return static_cast<PlatformFile>(reinterpret_cast<INT_PTR>(file));
}

int PlatformFinishOutput(PlatformFile file, const char *path)
{
    const char *created = createdName[0] ? createdName : path;
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file));
    // A file put in place through its handle leaves the hook nothing to do once it is closed.
    int placed = outputHooks && outputHooks->placeOpen && outputHooks->placeOpen(path, created, handle);
    _lclose(file);
    if (!outputHooks)
        return 1;
    return placed || outputHooks->finish(path, created);
}

void PlatformDiscardOutput(const char *path)
{
    if (outputHooks)
        outputHooks->discard(path, createdName[0] ? createdName : path);
    else
        DeleteFileA(path);
    createdName[0] = '\0';
}

int32_t PlatformRead(PlatformFile file, void *buffer, uint32_t count)
{
    return (int32_t)_lread(file, buffer, count);
}

int32_t PlatformWrite(PlatformFile file, const void *buffer, uint32_t count)
{
    UINT written = _lwrite(file, static_cast<LPCCH>(buffer), count);
    if (written != count)
        NoteCallError(GetLastError());
    return (int32_t)written;
}

int32_t PlatformSeekCurrent(PlatformFile file, int32_t offset)
{
    return _llseek(file, offset, FILE_CURRENT);
}

int32_t PlatformSeekStart(PlatformFile file, int32_t offset)
{
    return _llseek(file, offset, FILE_BEGIN);
}

void PlatformClose(PlatformFile file)
{
    _lclose(file);
}

void PlatformStartRun(void) {}

void PlatformSetFileTime(PlatformFile file, uint16_t dosDate, uint16_t dosTime)
{
    FILETIME local, utc;
    DosDateTimeToFileTime(dosDate, dosTime, &local);
    LocalFileTimeToFileTime(&local, &utc);
    // An HFILE of the _l* family is the file's handle.
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file));
    SetFileTime(handle, NULL, NULL, &utc);
    // The entry's data is all written when its time is set.
    if (program)
        program->fileWritten(unzipState.outputName, handle);
}

void PlatformAnsiToOem(char *text)
{
    CharToOemA(text, text);
}

void PlatformOemToAnsi(char *text)
{
    OemToCharA(text, text);
}

const char *PlatformNextFolderChar(const char *p)
{
    return CharNextA(p);
}

const char *PlatformNextNameChar(const char *p)
{
    if (!*p)
        return p;
    // A lead byte without its trail byte (the name ends) counts alone.
    if (IsDBCSLeadByteEx(CP_OEMCP, static_cast<BYTE>(*p)) && p[1])
        return p + 2;
    return p + 1;
}

int PlatformCompareNoCase(const char *a, const char *b)
{
    return lstrcmpiA(a, b);
}

// Without the program's routines: the string table of the program's own module. A fragment that
// begins with "!" continues with the next id; a text too long for the buffer is cut.
static const char *LoadOwnMessage(unsigned id)
{
    static char text[PLATFORM_MESSAGE_CHARS + 1];
    HINSTANCE module = GetModuleHandleA(NULL);
    int length = 0;
    text[0] = '\0';
    while (length < PLATFORM_MESSAGE_CHARS) {
        char *fragment = text + length;
        int loaded = LoadStringA(module, id, fragment, (int)sizeof text - length);
        if (loaded <= 0) {
            *fragment = '\0';
            break;
        }
        int filled = loaded >= (int)sizeof text - length - 1;
        if (fragment[0] != '!')
            break;
        memmove(fragment, fragment + 1, (size_t)loaded);  // drops the "!", keeps the terminator
        length += loaded - 1;
        // A cut fragment is not followed by the next one.
        if (filled)
            break;
        ++id;
    }
    return text;
}

const char *PlatformLoadMessage(unsigned id)
{
    return program ? program->loadMessage(id) : LoadOwnMessage(id);
}

void PlatformShowError(UnzipWindow owner, unsigned messageId, const char *text)
{
    if (program)
        program->showError(owner, messageId, text);
    else
        MessageBoxA(static_cast<HWND>(owner), text, NULL, MB_ICONERROR | MB_OK);
}

void PlatformShowName(UnzipWindow owner, const char *name)
{
    SendMessageA(static_cast<HWND>(owner), UM_SHOWNAME, 0, reinterpret_cast<LPARAM>(name));
}

int PlatformSendProgress(UnzipWindow owner, uint32_t units)
{
    return SendMessageA(static_cast<HWND>(owner), UM_PROGRESS, units, 0) != 0;
}

/* The engine reports at every entry: on an archive of many small files the drains after the
   reports would be most of the run under Wine, where every look at the queue is a round trip to
   the Wine server (about 26 us, as much as the rest of a report). They are paced to one each
   DRAIN_PACE_MS, which keeps the progress dialog served a hundred times a second and a click on
   Cancel taking effect within that time; a cancel already confirmed is seen at every report. */
const int DRAIN_PACE_MS = 10;

static const PlatformQueue *runQueue;

void PlatformSetQueue(const PlatformQueue *queue)
{
    runQueue = queue;
}

// Without a queue of the program's: what waits is dispatched, and nothing cancels.
static int DispatchWaiting(void)
{
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

int PlatformPumpMessages(void)
{
    static DWORD lastDrain;
    static int drained;
    DWORD now = GetTickCount();
    if (drained && now - lastDrain < DRAIN_PACE_MS)
        return runQueue ? runQueue->cancelled() : 0;
    drained = 1;
    lastDrain = now;
    return runQueue ? runQueue->drain() : DispatchWaiting();
}

unsigned char *PlatformAllocWindow(uint32_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block)
        return NULL;
    unsigned char *window = static_cast<unsigned char *>(GlobalLock(block));
    if (!window)
        GlobalFree(block);
    return window;
}

void PlatformFreeWindow(unsigned char *window)
{
    HGLOBAL block = GlobalHandle(window);
    GlobalUnlock(block);
    GlobalFree(block);
}
