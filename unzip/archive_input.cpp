/* The archive's one read buffer: every byte the walk, the entry readers and decryption take from
   the archive comes through it, so that the file is read in pieces of UNZIP_READ_SIZE bytes. */
#include <string.h>

#include "unzip/engine.h"
#include "unzip/platform.h"
#include "unzip/unzip_state.h"

void ResetArchiveInput(void)
{
    unzipState.readPtr = unzipState.readBuffer;
    unzipState.readCount = 0;
}

/* Reads more of the archive after the bytes held: keeps the readCount bytes at readPtr and up to
   UNZIP_READ_KEEP bytes before it, moves them to the buffer's start, and reads at most
   UNZIP_READ_SIZE bytes behind them. Returns the count read, 0 at the end of the file, -1 on a
   read error. */
static int32_t RefillArchive(void)
{
    UnzipState &s = unzipState;
    uint32_t before = (uint32_t)(s.readPtr - s.readBuffer);
    uint32_t keep = before < UNZIP_READ_KEEP ? before : UNZIP_READ_KEEP;
    uint32_t held = keep + s.readCount;
    if (keep < before)
        memmove(s.readBuffer, s.readPtr - keep, held);
    s.readPtr = s.readBuffer + keep;
    uint32_t room = UNZIP_BUFFER_SIZE - held;
    int32_t got = PlatformRead(s.archiveFile, s.readBuffer + held, room < UNZIP_READ_SIZE ? room : UNZIP_READ_SIZE);
    if (got > 0)
        s.readCount += (uint32_t)got;
    return got;
}

uint32_t PeekArchive(uint32_t count)
{
    UnzipState &s = unzipState;
    while (s.readCount < count)
        if (RefillArchive() <= 0)
            break;
    return s.readCount < count ? s.readCount : count;
}

int32_t MoreArchive(void)
{
    if (unzipState.readCount > 0)
        return (int32_t)unzipState.readCount;
    return RefillArchive();
}

void ReadArchive(void *buffer, uint32_t count)
{
    UnzipState &s = unzipState;
    unsigned char *to = (unsigned char *)buffer;
    while (count > 0) {
        if (s.readCount == 0 && RefillArchive() <= 0)
            FailRead();
        uint32_t piece = count < s.readCount ? count : s.readCount;
        memcpy(to, s.readPtr, piece);
        to += piece;
        s.readPtr += piece;
        s.readCount -= piece;
        count -= piece;
    }
}

void SkipArchive(uint32_t count)
{
    UnzipState &s = unzipState;
    if (count <= s.readCount) {
        s.readPtr += count;
        s.readCount -= count;
        return;
    }
    count -= s.readCount;
    ResetArchiveInput();
    if (count < UNZIP_READ_SIZE) {
        /* A short skip reads on rather than seeking: one call instead of a seek and a read. Past
           the end of the file nothing is held, and the next read fails as after a seek there. */
        RefillArchive();
        SkipArchive(count < s.readCount ? count : s.readCount);
        return;
    }
    /* Sizes are unsigned: a skip always goes forward, so a damaged size cannot loop the walk. */
    while (count > 0x7FFFFFFFu) {
        PlatformSeekCurrent(s.archiveFile, 0x7FFFFFFF);
        count -= 0x7FFFFFFFu;
    }
    PlatformSeekCurrent(s.archiveFile, (int32_t)count);
}

int BackArchive(uint32_t count)
{
    UnzipState &s = unzipState;
    if (count <= (uint32_t)(s.readPtr - s.readBuffer)) {
        s.readPtr -= count;
        s.readCount += count;
        return 1;
    }
    /* Beyond the bytes held: the file stands readCount bytes after the read position. */
    int64_t offset = -(int64_t)count - (int64_t)s.readCount;
    if (offset < INT32_MIN)
        return 0;
    if (PlatformSeekCurrent(s.archiveFile, (int32_t)offset) == -1)
        return 0;
    ResetArchiveInput();
    return 1;
}
