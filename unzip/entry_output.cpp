/* Entry output: the reader of an entry's data (from the archive's read buffer, decrypting it when
   needed), the decoders' output side with its CRC and writes, the file time, progress and cancel. */
#include <string.h>

#include "unzip/crc32.h"
#include "unzip/engine.h"
#include "unzip/inflate.h"
#include "unzip/platform.h"
#include "unzip/unzip_state.h"
#include "unzip/zip_format.h"

/* A decoder may hold this many bytes in its bit buffer beyond what it used. */
const unsigned DECODER_LOOKAHEAD = 8u;
const int SHOWN_NAME_CHARS = 360;

static uint32_t FillInput(InflateIo *io);
static void FlushWindow(InflateIo *io, uint32_t count);
static void FlushOutput(void);
static void CheckWrite(int32_t written);
static void SetOutputTime(void);
static void ShowEntryName(void);

static void CopyStored(void)
{
    UnzipState &s = unzipState;
    InflateIo &io = s.io;
    while (io.inCount > 0 || FillInput(&io) > 0) {
        uint32_t piece = UNZIP_READ_SIZE - (uint32_t)s.outCount;
        if (piece > io.inCount)
            piece = io.inCount;
        memcpy(s.outPtr, io.inPtr, piece);
        s.outPtr += piece;
        s.outCount += (int32_t)piece;
        io.inPtr += piece;
        io.inCount -= piece;
        if (s.outCount == (int32_t)UNZIP_READ_SIZE)
            FlushOutput();
    }
}

/* Reads the data descriptor after the entry's data and takes the CRC from it: the local header of
   such an entry may carry 0 there. With sizeUnknown the reader has taken all it held of the read
   buffer, and gives back what the decoder did not use. After a stream that decoded to its end,
   those bytes are known exactly (the rest of the input and the whole bytes left in the decoder's
   bit buffer, all still in the read buffer), so the descriptor is found
   where it begins, with or without its signature. After a damaged stream, the signature is looked
   for in the DECODER_LOOKAHEAD bytes before the end of what was used. */
static void ReadDescriptor(int streamComplete)
{
    UnzipState &s = unzipState;
    uint32_t lookahead = 0;
    if (s.sizeUnknown) {
        uint32_t back = s.io.inCount;
        if (streamComplete) {
            back += InflateUnusedBytes();
        } else {
            uint32_t used = s.entryBytesRead - s.io.inCount;
            lookahead = used < DECODER_LOOKAHEAD ? used : DECODER_LOOKAHEAD;
            back += lookahead;
        }
        /* Within the read buffer: the input given out, and the kept bytes before it. */
        BackArchive(back);
        s.io.inCount = 0;
        /* The bytes given back are read again after the descriptor: count them once. */
        s.progressTotal -= back;
    }
    unsigned char bytes[ZIP_DESCRIPTOR_SIZE + DECODER_LOOKAHEAD];
    int32_t got = (int32_t)PeekArchive(ZIP_DESCRIPTOR_SIZE + lookahead);
    memcpy(bytes, s.readPtr, (size_t)got);
    if (got < (int32_t)(ZIP_DESCRIPTOR_SIZE + lookahead) && !s.sizeUnknown)
        FailRead();
    uint32_t start = 0;
    uint32_t size = ZIP_DESCRIPTOR_SIZE;
    int found = 0;
    for (uint32_t k = 0; k <= lookahead && (int32_t)(k + 8) <= got; ++k) {
        if (ZipGet32(bytes + k) == ZIP_SIGNATURE_DESCRIPTOR) {
            start = k;
            found = 1;
            break;
        }
    }
    if (found) {
        s.expectedCrc = ZipGet32(bytes + start + ZIP_DESCRIPTOR_CRC);
    } else if (!s.sizeUnknown || (streamComplete && got >= 12)) {
        s.expectedCrc = ZipGet32(bytes);  /* the 12-byte form without a signature */
        if (s.sizeUnknown)
            size = 12;  /* its end is known: the next record follows at once */
    }
    /* Leave the archive after the descriptor: 16 bytes as for a skipped entry, or the exact
       12 of a signature-less one after a stream whose end is known. */
    SkipArchive(start + size);
    s.descriptorRead = 1;
}

void ExtractEntry(void)
{
    UnzipState &s = unzipState;
    s.crc = 0xFFFFFFFFu;
    s.io.inPtr = NULL;
    s.io.inCount = 0;
    s.io.fill = FillInput;
    s.io.window = s.slideWindow;
    s.io.flush = FlushWindow;
    s.io.owner = NULL;
    s.outCount = 0;
    s.outPtr = s.outputBuffer;
    s.entryBytesRead = 0;
    s.expectedCrc = s.localHeader.crc32;
    /* Refused before the output file is created, so that a file of that name stays untouched. */
    uint16_t method = s.localHeader.method;
    if (method != ZIP_METHOD_STORED && method != ZIP_METHOD_DEFLATED)
        FailRun(MSG_UNKNOWN_COMPRESSION);
    if (!s.testOnly)
        CreateOutputFile();
    ShowEntryName();
    int streamComplete = 1;
    if (method == ZIP_METHOD_STORED)
        CopyStored();
    else
        streamComplete = Inflate(&s.io) == INFLATE_DONE;  /* damage shows in the CRC comparison */
    if (s.outCount > 0)
        FlushOutput();
    if (!s.testOnly)
        SetOutputTime();
    /* Data a decoder stopped short of is passed over, so the walk goes on at the next record. The
       output file stays open until its CRC is known (a failure here closes and discards it in the
       run's clean-up), so that a sound file can be put in place through its own handle. */
    if (!s.sizeUnknown)
        SkipArchive(s.localHeader.compressedSize);
    if (s.hasDescriptor)
        ReadDescriptor(streamComplete);
    s.crc = ~s.crc;
    PlatformFile output = s.outputFile;
    s.outputFile = PLATFORM_NO_FILE;
    if (s.crc != s.expectedCrc && s.options->reportBadCrc == 1) {
        /* A damaged file goes as a half-written one does. */
        if (!s.testOnly) {
            PlatformClose(output);
            PlatformDiscardOutput(s.outputName);
        }
        FailRun(MSG_BAD_CRC, s.entryName, (unsigned long)s.crc, (unsigned long)s.expectedCrc);
    }
    if (!s.testOnly && !PlatformFinishOutput(output, s.outputName))
        FailRun(MSG_CANT_CREATE_OUTPUT, s.entryName);
}

/* The decoders' input: the next piece of the entry's data from the read buffer, at most
   UNZIP_READ_SIZE bytes. With a known size, exactly min(rest, UNZIP_READ_SIZE) bytes or FailRead;
   with sizeUnknown, whatever the buffer holds or one read brings, 0 at the end of the file. An
   encrypted piece is decrypted into inputBuffer, so that the read buffer keeps the archive's
   bytes (sizeUnknown gives back the ones the decoder did not use). */
static uint32_t FillInput(InflateIo *io)
{
    UnzipState &s = unzipState;
    uint32_t n;
    if (s.sizeUnknown) {
        int32_t got = MoreArchive();
        if (got < 0)
            FailRead();
        n = (uint32_t)got < UNZIP_READ_SIZE ? (uint32_t)got : UNZIP_READ_SIZE;
        if (n == 0) {
            io->inCount = 0;
            return 0;
        }
        ReportProgress(0, n);
    } else {
        uint32_t remaining = s.localHeader.compressedSize;
        if (remaining == 0) {
            io->inCount = 0;
            return 0;
        }
        n = remaining < UNZIP_READ_SIZE ? remaining : UNZIP_READ_SIZE;
        if (PeekArchive(n) < n)
            FailRead();
        ReportProgress(0, n);
        s.localHeader.compressedSize = remaining - n;
    }
    if (s.encrypted) {
        memcpy(s.inputBuffer, s.readPtr, n);
        DecryptBuffer(&s.keys, s.inputBuffer, n);
        io->inPtr = s.inputBuffer;
    } else {
        io->inPtr = s.readPtr;
    }
    s.readPtr += n;
    s.readCount -= n;
    s.entryBytesRead += n;
    io->inCount = n;
    return n;
}

static void FlushOutput(void)
{
    UnzipState &s = unzipState;
    s.crc = UpdateCrc(s.crc, s.outputBuffer, (size_t)s.outCount);
    if (!s.testOnly)
        CheckWrite(PlatformWrite(s.outputFile, s.outputBuffer, (uint32_t)s.outCount));
    s.outCount = 0;
    s.outPtr = s.outputBuffer;
}

static void CheckWrite(int32_t written)
{
    if (written == -1 || written != unzipState.outCount)
        FailRun(MSG_DISK_FULL, unzipState.entryName);
}

static void FlushWindow(InflateIo *io, uint32_t count)
{
    UnzipState &s = unzipState;
    const unsigned char *from = io->window;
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

static void SetOutputTime(void)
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
        AbortRun(UNZIP_RESULT_CANCELLED);
    if (PlatformPumpMessages())
        AbortRun(UNZIP_RESULT_CANCELLED);
    s.progressReported = s.progressTotal;
}

static void ShowEntryName(void)
{
    char shown[SHOWN_NAME_CHARS];
    UnzipState &s = unzipState;
    /* The last component as stored: entryName keeps it; only outputName has its ANSI form. */
    const char *name = s.testOnly ? LastComponent(s.entryName) : s.entryName + s.leafOffset;
    size_t length = strlen(name);  /* entryName holds fewer than SHOWN_NAME_CHARS characters */
    memcpy(shown, name, length + 1);
    PlatformShowName(s.options->ownerWindow, shown);
    ReportProgress(1, 0);
}
