/* The extraction engine's few platform calls: archive and output files, character-set conversion,
   the error box, the two messages to the owner window and the queue drain, the file time, and the
   message texts. platform_win32.cpp implements them with the Win32 API for SETUP.EXE and the
   Win32 tkunzip; platform_host.cpp with POSIX calls for the native build, recording boxes and
   messages instead of showing them. Scans over a folder or a name step by character through the
   platform's rule for its code page. This header includes no Windows header. */
#ifndef TK_UNZIP_PLATFORM_H
#define TK_UNZIP_PLATFORM_H

#include <stdint.h>

#include "unzip/output_hooks.h"
#include "unzip/unzip.h"

/* An open file (HFILE under Win32, a descriptor natively); PLATFORM_NO_FILE when none. */
typedef int PlatformFile;
const int PLATFORM_NO_FILE = -1;

/* Opens for reading, denying others write access (_lopen with OF_READ | OF_SHARE_DENY_WRITE). */
PlatformFile PlatformOpenRead(const char *path);
/* Creates an output file with normal attributes, for writing. With the setup's hooks installed
   (Win32 side) it is created as new (CREATE_NEW) under the name the hook chooses; without them an
   existing file is truncated. On failure returns PLATFORM_NO_FILE and says why in *reason. */
PlatformFile PlatformCreate(const char *path, PlatformCreateReason *reason);
/* After the output file created for path was written in full, timed and found sound: closes it
   and puts it in place under path (the Win32 side, where it can, through the open handle before
   it closes it). Returns 1, or 0 when it could not be put there. */
int PlatformFinishOutput(PlatformFile file, const char *path);
/* Removes the closed output file created for path, partly written or damaged. */
void PlatformDiscardOutput(const char *path);
/* Reads up to count bytes; returns the count read, or -1 on error (_lread). */
int32_t PlatformRead(PlatformFile file, void *buffer, uint32_t count);
/* Writes count bytes; returns the count written, or -1 on error (_lwrite). */
int32_t PlatformWrite(PlatformFile file, const void *buffer, uint32_t count);
/* Seeks from the current position; returns the new position, or -1 on failure (_llseek). */
int32_t PlatformSeekCurrent(PlatformFile file, int32_t offset);
/* Seeks from the start of the file; returns the new position, or -1 on failure. */
int32_t PlatformSeekStart(PlatformFile file, int32_t offset);
void PlatformClose(PlatformFile file);
/* Called at the start of every run, before the archive is opened: the native side reads the time
   zone here (tzset) and forgets the offsets it converted; the Win32 side has nothing to prepare. */
void PlatformStartRun(void);
/* Sets the last-write time from a DOS date and time taken as local time; failures are ignored. */
void PlatformSetFileTime(PlatformFile file, uint16_t dosDate, uint16_t dosTime);

/* In-place conversions between the ANSI and OEM character sets (CharToOemA, OemToCharA). */
void PlatformAnsiToOem(char *text);
void PlatformOemToAnsi(char *text);
/* The character after the one at p, in a folder (ANSI: CharNextA) or an entry name (OEM: a lead
   byte of the OEM code page takes its trail byte along). At the terminating zero, p itself. The
   host build has one byte per character. */
const char *PlatformNextFolderChar(const char *p);
const char *PlatformNextNameChar(const char *p);
/* Compares two texts without regard to case (lstrcmpiA); 0 when equal. */
int PlatformCompareNoCase(const char *a, const char *b);

/* The text of a string resource, continuation fragments joined. */
const char *PlatformLoadMessage(unsigned id);
/* An error box owned by owner: the text of the message messageId (0 for a text of no id), the
   system's default caption, MB_ICONERROR, OK. */
void PlatformShowError(UnzipWindow owner, unsigned messageId, const char *text);

/* The program's message texts, error box and log, as the Win32 side takes them. */
struct PlatformProgram {
    /* PlatformLoadMessage. */
    const char *(*loadMessage)(unsigned id);
    /* PlatformShowError. */
    void (*showError)(UnzipWindow owner, unsigned messageId, const char *text);
    /* Notes the system error of an output file's create or write that failed (GetLastError right
       after it), 0 after a create that succeeded. */
    void (*noteFailedCall)(unsigned long error);
    /* An entry's output file written in full and timed, still open: its name and its handle. */
    void (*fileWritten)(const char *path, void *file);
};
/* Installs the program's routines, all four given (null: none), for what follows; the Win32 side
   only. Without them the Win32 side loads each text with LoadStringA from the program's own module
   into a buffer of its own (at most PLATFORM_MESSAGE_CHARS characters, continuation fragments
   joined, an unknown id giving an empty text, valid until the next load), shows its error box with
   MessageBoxA, and notes and logs nothing. */
void PlatformSetProgram(const PlatformProgram *program);
const int PLATFORM_MESSAGE_CHARS = 512;
/* Sends UM_SHOWNAME with the name. */
void PlatformShowName(UnzipWindow owner, const char *name);
/* Sends UM_PROGRESS with the position in 10,240-byte units, all 32 bits of it; returns the reply
   (nonzero: cancel). */
int PlatformSendProgress(UnzipWindow owner, uint32_t units);
/* Drains the thread's message queue (the Win32 side at most once each 10 ms, through the queue
   installed by PlatformSetQueue); returns nonzero when the user has confirmed a cancel. */
int PlatformPumpMessages(void);

/* The program's queue drain and cancel, as the Win32 side takes them: drain dispatches what waits
   in the thread's queue and returns nonzero when the user has confirmed a cancel; cancelled says
   the same without draining (between two paced drains). */
struct PlatformQueue {
    int (*drain)(void);
    int (*cancelled)(void);
};
/* Installs the queue (null: none) for the runs that follow; the Win32 side only. Without one, the
   Win32 side dispatches the thread's waiting messages itself and no run is cancelled. */
void PlatformSetQueue(const PlatformQueue *queue);

/* The Deflate window block: zero-filled, held for one run (GlobalAlloc, movable, then locked). */
unsigned char *PlatformAllocWindow(uint32_t size);
void PlatformFreeWindow(unsigned char *window);

#endif
