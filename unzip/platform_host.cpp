/* The engine's platform calls for the native build: POSIX files, no character-set conversion,
   and a record of the boxes and messages in place of a window. */
#include "unzip/platform.h"

#include <errno.h>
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

PlatformFile PlatformCreate(const char *path, PlatformCreateReason *reason)
{
    char hostPath[UNZIP_PATH_CHARS + 8];
    HostPath(path, hostPath);
    int fd = open(hostPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ++hostRecord.openFiles;
        return fd;
    }
    switch (errno) {
    case EEXIST: *reason = PLATFORM_CREATE_EXISTS; break;
    case ENAMETOOLONG: case ENOENT: case ENOTDIR: *reason = PLATFORM_CREATE_BAD_NAME; break;
    case EACCES: case EPERM: case EISDIR: case EROFS: *reason = PLATFORM_CREATE_ACCESS_DENIED; break;
    case ENOSPC: case EDQUOT: *reason = PLATFORM_CREATE_DISK_FULL; break;
    case ETXTBSY: case EBUSY: *reason = PLATFORM_CREATE_IN_USE; break;
    default: *reason = PLATFORM_CREATE_OTHER; break;
    }
    return PLATFORM_NO_FILE;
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

int PlatformFinishOutput(PlatformFile file, const char *path)
{
    (void)path;
    PlatformClose(file);
    return 1;
}

void PlatformDiscardOutput(const char *path)
{
    char hostPath[UNZIP_PATH_CHARS + 8];
    HostPath(path, hostPath);
    remove(hostPath);
}

/* Each distinct DOS date and hour is converted with mktime once per run, not each entry: glibc's
   mktime reads the time zone anew on every call (a newfstatat of /etc/localtime each). Keyed by
   date and hour, so that each entry keeps its own offset across a change of daylight-saving time,
   which falls on a whole hour; a few slots, as an archive's entries mostly share a few hours. */
const int HOUR_OFFSET_SLOTS = 16;

struct HourOffset {
    uint32_t key; /* (dosDate << 5 | hour) + 1; 0 is an empty slot */
    long long offset; /* seconds to add to the fields read as UTC */
};

static HourOffset hourOffsets[HOUR_OFFSET_SLOTS];
static unsigned nextHourSlot;

void PlatformStartRun(void)
{
    tzset();
    memset(hourOffsets, 0, sizeof hourOffsets);
    nextHourSlot = 0;
}

/* Seconds from 1970-01-01 00:00 to the given date and time read as UTC: the days of the
   proleptic Gregorian calendar counted from 1 March, so that a leap day ends its year. */
static long long FieldsAsUtc(int year, int month, int day, int hour, int minute, int second)
{
    int y = month <= 2 ? year - 1 : year;
    int era = (y >= 0 ? y : y - 399) / 400;
    int yearOfEra = y - era * 400;
    int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    long long days = (long long)era * 146097 + dayOfEra - 719468;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

/* The local offset in effect at the start of the given hour, through the cache; 0 with *known
   clear when mktime cannot place it. */
static long long HourOffsetOf(uint16_t dosDate, int year, int month, int day, int hour, int *known)
{
    uint32_t key = ((uint32_t)dosDate << 5 | (uint32_t)hour) + 1;
    *known = 1;
    for (unsigned i = 0; i < HOUR_OFFSET_SLOTS; ++i)
        if (hourOffsets[i].key == key)
            return hourOffsets[i].offset;
    struct tm local;
    memset(&local, 0, sizeof local);
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_isdst = -1;
    time_t when = mktime(&local);
    if (when == (time_t)-1) {
        *known = 0;
        return 0;
    }
    long long offset = (long long)when - FieldsAsUtc(year, month, day, hour, 0, 0);
    hourOffsets[nextHourSlot].key = key;
    hourOffsets[nextHourSlot].offset = offset;
    nextHourSlot = (nextHourSlot + 1) % HOUR_OFFSET_SLOTS;
    return offset;
}

void PlatformSetFileTime(PlatformFile file, uint16_t dosDate, uint16_t dosTime)
{
    int year = (dosDate >> 9) + 1980;
    int month = (dosDate >> 5) & 15;
    int day = dosDate & 31;
    int hour = dosTime >> 11;
    int minute = (dosTime >> 5) & 63;
    int second = (dosTime & 31) * 2;
    /* What DosDateTimeToFileTime refuses is left alone here too. */
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return;
    int known;
    long long offset = HourOffsetOf(dosDate, year, month, day, hour, &known);
    if (!known)
        return;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = (time_t)(FieldsAsUtc(year, month, day, hour, minute, second) + offset);
    times[1].tv_nsec = 0;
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

void PlatformShowError(UnzipWindow owner, unsigned, const char *text)
{
    ++hostRecord.boxes;
    CopyText(hostRecord.lastBox, text);
    hostRecord.lastBoxOwner = owner;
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
