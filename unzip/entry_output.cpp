/* Entry output: the buffered, decrypting reader, the decoders' output side with its CRC and writes,
   the file time, progress and cancel. */
#include <string.h>

#include "unzip/crc32.h"
#include "unzip/engine.h"
#include "unzip/inflate.h"
#include "unzip/platform.h"
#include "unzip/unzip_state.h"

#define DESCRIPTOR_SIGNATURE 0x08074B50u  /* "PK\7\10", optional in front of a data descriptor */
#define DESCRIPTOR_SIZE 16
/* A decoder may hold this many bytes in its bit buffer beyond what it used. */
#define DECODER_LOOKAHEAD 8u
#define SHOWN_NAME_CHARS 360

static uint32_t Get32(const unsigned char *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void CopyStored(void)
{
    UnzipState &s = unzipState;
    while (s.inCount > 0 || FillInput() > 0) {
        int32_t piece = (int32_t)UNZIP_READ_SIZE - s.outCount;
        if (piece > s.inCount)
            piece = s.inCount;
        memcpy(s.outPtr, s.inPtr, (size_t)piece);
        s.outPtr += piece;
        s.outCount += piece;
        s.inPtr += piece;
        s.inCount -= piece;
        if (s.outCount == (int32_t)UNZIP_READ_SIZE)
            FlushOutput();
    }
}

/* Reads the data descriptor after the entry's data and takes the CRC from it: the local header of
   such an entry may carry 0 there. With sizeUnknown the archive stands somewhere in the last read.
   After a stream that decoded to its end, the bytes not used are known exactly (the rest of the
   input buffer and the whole bytes left in the decoder's bit buffer), so the descriptor is found
   where it begins, with or without its signature. After a damaged stream, the signature is looked
   for in the DECODER_LOOKAHEAD bytes before the end of what was used. */
static void ReadDescriptor(int streamComplete)
{
    UnzipState &s = unzipState;
    uint32_t lookahead = 0;
    if (s.sizeUnknown) {
        uint32_t back = (uint32_t)s.inCount;
        if (streamComplete) {
            back += InflateUnusedBytes();
        } else {
            uint32_t used = s.entryBytesRead - (uint32_t)s.inCount;
            lookahead = used < DECODER_LOOKAHEAD ? used : DECODER_LOOKAHEAD;
            back += lookahead;
        }
        PlatformSeekCurrent(s.archiveFile, -(int32_t)back);
        /* The bytes given back are read again after the descriptor: count them once. */
        s.progressTotal -= back;
    }
    unsigned char bytes[DESCRIPTOR_SIZE + DECODER_LOOKAHEAD];
    int32_t got = PlatformRead(s.archiveFile, bytes, DESCRIPTOR_SIZE + lookahead);
    if (got < (int32_t)(DESCRIPTOR_SIZE + lookahead) && !s.sizeUnknown)
        FailRead();
    uint32_t start = 0;
    uint32_t size = DESCRIPTOR_SIZE;
    int found = 0;
    for (uint32_t k = 0; k <= lookahead && (int32_t)(k + 8) <= got; ++k) {
        if (Get32(bytes + k) == DESCRIPTOR_SIGNATURE) {
            start = k;
            found = 1;
            break;
        }
    }
    if (found) {
        s.expectedCrc = Get32(bytes + start + 4);
    } else if (!s.sizeUnknown || (streamComplete && got >= 12)) {
        s.expectedCrc = Get32(bytes);  /* the 12-byte form without a signature */
        if (s.sizeUnknown)
            size = 12;  /* its end is known: the next record follows at once */
    }
    if (got < 0)
        got = 0;
    /* Leave the archive after the descriptor: 16 bytes as for a skipped entry, or the exact
       12 of a signature-less one after a stream whose end is known. */
    PlatformSeekCurrent(s.archiveFile, (int32_t)(start + size) - got);
    s.descriptorRead = 1;
}

void ExtractEntry(void)
{
    UnzipState &s = unzipState;
    s.crc = 0xFFFFFFFFu;
    s.inCount = 0;
    s.outCount = 0;
    s.outPtr = s.outputBuffer;
    s.entryBytesRead = 0;
    s.expectedCrc = s.localHeader.crc32;
    if (!s.testOnly)
        CreateOutputFile();
    uint16_t method = s.localHeader.method;
    if (method != 0 && method != 8)
        FailRun(MSG_UNKNOWN_COMPRESSION);
    ShowEntryName();
    int streamComplete = 1;
    if (method == 0)
        CopyStored();
    else
        streamComplete = Inflate() == 0;  /* damage shows in the CRC comparison */
    if (s.outCount > 0)
        FlushOutput();
    if (!s.testOnly) {
        SetOutputTime();
        PlatformClose(s.outputFile);
    }
    s.outputFile = PLATFORM_NO_FILE;
    /* Data a decoder stopped short of is passed over, so the walk goes on at the next record. */
    if (!s.sizeUnknown)
        SkipArchive(s.localHeader.compressedSize);
    if (s.hasDescriptor)
        ReadDescriptor(streamComplete);
    s.crc = ~s.crc;
    if (s.crc != s.expectedCrc && s.options->reportBadCrc == 1)
        FailRun(MSG_BAD_CRC, s.entryName, (unsigned long)s.crc, (unsigned long)s.expectedCrc);
}

uint32_t FillInput(void)
{
    UnzipState &s = unzipState;
    uint32_t n;
    if (s.sizeUnknown) {
        int32_t got = PlatformRead(s.archiveFile, s.inputBuffer, UNZIP_READ_SIZE);
        if (got < 0)
            FailRead();
        n = (uint32_t)got;
        if (n == 0) {
            s.inCount = 0;
            return 0;
        }
        ReportProgress(0, n);
    } else {
        uint32_t remaining = s.localHeader.compressedSize;
        if (remaining == 0) {
            s.inCount = 0;
            return 0;
        }
        n = remaining < UNZIP_READ_SIZE ? remaining : UNZIP_READ_SIZE;
        ReadArchive(s.inputBuffer, n);
        ReportProgress(0, n);
        s.localHeader.compressedSize = remaining - n;
    }
    s.inPtr = s.inputBuffer;
    if (s.encrypted)
        DecryptBuffer(s.inputBuffer, n);
    s.entryBytesRead += n;
    s.inCount = (int32_t)n;
    return n;
}

int NextByte(unsigned char *byte)
{
    UnzipState &s = unzipState;
    if (s.inCount == 0 && FillInput() == 0)
        return 0;
    *byte = *s.inPtr++;
    --s.inCount;
    return 8;
}

void FlushOutput(void)
{
    UnzipState &s = unzipState;
    s.crc = UpdateCrc(s.crc, s.outputBuffer, (size_t)s.outCount);
    if (!s.testOnly)
        CheckWrite(PlatformWrite(s.outputFile, s.outputBuffer, (uint32_t)s.outCount));
    s.outCount = 0;
    s.outPtr = s.outputBuffer;
}

void CheckWrite(int32_t written)
{
    if (written == -1 || written != unzipState.outCount)
        FailRun(MSG_DISK_FULL, unzipState.entryName);
}

void FlushWindow(uint32_t count)
{
    UnzipState &s = unzipState;
    const unsigned char *from = s.slideWindow;
    while (count > 0) {
        uint32_t piece = UNZIP_READ_SIZE - (uint32_t)s.outCount;
        if (piece > count)
            piece = count;
        memcpy(s.outPtr, from, piece);
        from += piece;
        s.outPtr += piece;
        s.outCount += (int32_t)piece;
        if (s.outCount == (int32_t)UNZIP_READ_SIZE)
            FlushOutput();
        count -= piece;
    }
}

void SetOutputTime(void)
{
    PlatformSetFileTime(unzipState.outputFile, unzipState.localHeader.dosDate, unzipState.localHeader.dosTime);
}

void ReportProgress(int force, uint32_t count)
{
    UnzipState &s = unzipState;
    s.progressTotal += count;
    if (!force && s.progressTotal - s.progressReported < UNZIP_PROGRESS_STEP)
        return;
    if (PlatformSendProgress(s.options->ownerWindow, s.progressTotal / UNZIP_PROGRESS_STEP))
        AbortRun(99);
    if (PlatformPumpMessages())
        AbortRun(99);
    s.progressReported = s.progressTotal;
}

void ShowEntryName(void)
{
    char shown[SHOWN_NAME_CHARS];
    const char *name = LastComponent(unzipState.entryName);
    size_t length = strlen(name);  /* entryName holds fewer than SHOWN_NAME_CHARS characters */
    memcpy(shown, name, length + 1);
    PlatformShowName(unzipState.options->ownerWindow, shown);
    ReportProgress(1, 0);
}
