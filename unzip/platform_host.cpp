/* The engine's platform calls for the native build: POSIX files, no character-set conversion,
   and a record of the boxes and messages in place of a window. */
#include "unzip/platform.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "unzip/platform_host.h"
#include "unzip/unzip_state.h"

// The functions below turn the engine's file calls into POSIX ones and note boxes, names, progress
// and queue drains in this one record. The canned replies in it go back to the engine, so a cancel
// can be staged without a window.
HostRecord hostRecord;

// The observers are cleared too, so they have to be set after this call. Call it with no engine
// file open, or the later closes take openFiles below zero.
void ResetHostRecord(void)
{
    memset(&hostRecord, 0, sizeof hostRecord);
}

/* The engine writes backslashes between folders; the host file system wants slashes. */
static void HostPath(const char *path, char *out)
{
    size_t i = 0;
    // The callers' buffers hold UNZIP_PATH_CHARS + 8 = 268 bytes: i stops at 267 at the latest,
    // which leaves the last byte for the zero. A longer path is cut.
    for (; path[i] && i < UNZIP_PATH_CHARS + 7; ++i)
        out[i] = path[i] == '\\' ? '/' : path[i];
    out[i] = '\0';
}

PlatformFile PlatformOpenRead(const char *path)
{
    char hostPath[UNZIP_PATH_CHARS + 8];
    HostPath(path, hostPath);
    int fd = open(hostPath, O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        ++hostRecord.openFiles;
    return fd >= 0 ? fd : PLATFORM_NO_FILE;
}

PlatformFile PlatformCreate(const char *path)
{
    char hostPath[UNZIP_PATH_CHARS + 8];
    HostPath(path, hostPath);
    int fd = open(hostPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0)
        ++hostRecord.openFiles;
    return fd >= 0 ? fd : PLATFORM_NO_FILE;
}

int32_t PlatformRead(PlatformFile file, void *buffer, uint32_t count)
{
    hostRecord.reads++;
    uint32_t done = 0;
    // read may deliver less than asked before the end of the file, so it is repeated: a count
    // below the one asked for means the end was reached. An error drops what was already gathered
    // and returns -1.
    while (done < count) {
        ssize_t got = read(file, (char *)buffer + done, count - done);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += (uint32_t)got;
    }
    return (int32_t)done;
}

int32_t PlatformWrite(PlatformFile file, const void *buffer, uint32_t count)
{
    uint32_t done = 0;
    while (done < count) {
        ssize_t put = write(file, (const char *)buffer + done, count - done);
        // After a partial write the caller gets the short count, and -1 only when nothing was
        // written.
        if (put < 0)
            return done ? (int32_t)done : -1;
        done += (uint32_t)put;
    }
    return (int32_t)done;
}

static int32_t Seek(PlatformFile file, int32_t offset, int origin)
{
    off_t position = lseek(file, offset, origin);
    /* Positions past 2 GiB do not fit the 32-bit result; the callers only test for -1. */
    return position < 0 ? -1 : (int32_t)(position & 0x7FFFFFFF);
}

int32_t PlatformSeekCurrent(PlatformFile file, int32_t offset)
{
    return Seek(file, offset, SEEK_CUR);
}

int32_t PlatformSeekStart(PlatformFile file, int32_t offset)
{
    return Seek(file, offset, SEEK_SET);
}

void PlatformClose(PlatformFile file)
{
    close(file);
    --hostRecord.openFiles;
}

void PlatformDelete(const char *path)
{
    char hostPath[UNZIP_PATH_CHARS + 8];
    HostPath(path, hostPath);
    remove(hostPath);
}

void PlatformSetFileTime(PlatformFile file, uint16_t dosDate, uint16_t dosTime)
{
    struct tm local;
    memset(&local, 0, sizeof local);
    // DOS years count from 1980 and tm_year from 1900; DOS months start at 1 and tm_mon at 0.
    // 0x5821 gives 44 + 80 = 124, month 0 and day 1: 1 January 2024.
    local.tm_year = (dosDate >> 9) + 80;
    local.tm_mon = ((dosDate >> 5) & 15) - 1;
    local.tm_mday = dosDate & 31;
    local.tm_hour = dosTime >> 11;
    local.tm_min = (dosTime >> 5) & 63;
    // Stored in steps of two seconds, so 30 and 31 give 60 and 62, which the check below refuses.
    local.tm_sec = (dosTime & 31) * 2;
    // Lets mktime work out whether daylight saving time applied on that date.
    local.tm_isdst = -1;
    /* What DosDateTimeToFileTime refuses is left alone here too. */
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_hour > 23
        || local.tm_min > 59 || local.tm_sec > 59)
        return;
    time_t when = mktime(&local);
    if (when == (time_t)-1)
        return;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = when;
    times[1].tv_nsec = 0;
    // Needs the file still open and its last write done, since a later write would move the time
    // again.
    futimens(file, times);
}

/* The host has one character set for names: nothing to convert. */
void PlatformAnsiToOem(char *) {}
void PlatformOemToAnsi(char *) {}

const char *PlatformNextFolderChar(const char *p)
{
    return *p ? p + 1 : p;
}

const char *PlatformNextNameChar(const char *p)
{
    return *p ? p + 1 : p;
}

int PlatformCompareNoCase(const char *a, const char *b)
{
    return strcasecmp(a, b);
}

const char *PlatformLoadMessage(unsigned id)
{
    return LoadMessage(id);
}

static void CopyText(char *to, const char *from)
{
    size_t length = strlen(from);
    // The target must hold HOST_TEXT_CHARS bytes; longer text is cut to 1023 characters.
    if (length > HOST_TEXT_CHARS - 1)
        length = HOST_TEXT_CHARS - 1;
    memcpy(to, from, length);
    to[length] = '\0';
}

void PlatformShowError(UnzipWindow owner, const char *text)
{
    ++hostRecord.boxes;
    CopyText(hostRecord.lastBox, text);
    hostRecord.lastBoxOwner = owner;
    // The observer gets the full text, not the cut copy.
    if (hostRecord.onBox)
        hostRecord.onBox(text);
}

void PlatformShowName(UnzipWindow, const char *name)
{
    ++hostRecord.names;
    CopyText(hostRecord.lastName, name);
    if (hostRecord.onName)
        hostRecord.onName(name);
}

int PlatformSendProgress(UnzipWindow, uint32_t units)
{
    ++hostRecord.progressReports;
    hostRecord.lastProgress = units;
    if (hostRecord.onProgress)
        hostRecord.onProgress(units);
    // Read after the observer has run, so an observer can cancel at this very report by setting
    // progressReply.
    return hostRecord.progressReply;
}

int PlatformPumpMessages(void)
{
    ++hostRecord.pumps;
    return hostRecord.pumpResult;
}

unsigned char *PlatformAllocWindow(uint32_t size)
{
    return (unsigned char *)calloc(1, size);
}

void PlatformFreeWindow(unsigned char *window)
{
    free(window);
}
