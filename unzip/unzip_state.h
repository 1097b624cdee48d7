/* The engine's one module-level record, shared by the run, the walker, entry output and decryption. */
#ifndef TK_UNZIP_STATE_H
#define TK_UNZIP_STATE_H

#include <setjmp.h>
#include <stddef.h>
#include <stdint.h>

#include "unzip/cipher.h"
#include "unzip/inflate.h"
#include "unzip/unzip.h"
#include "unzip/zip_format.h"

/* One read from the archive, and one write to an output file, is at most this many bytes. */
const unsigned UNZIP_READ_SIZE = 28672u;
/* Archive bytes kept in readBuffer before the read position when it is refilled, so that the bytes
   a decoder took ahead (at most 8) and a resynchronisation's step back (20: a data descriptor's 16
   and a signature's 4) are given back without a seek. Must be at least 20. */
const unsigned UNZIP_READ_KEEP = 20u;
/* readBuffer, inputBuffer and outputBuffer: UNZIP_READ_SIZE + UNZIP_READ_KEEP. */
const unsigned UNZIP_BUFFER_SIZE = UNZIP_READ_SIZE + UNZIP_READ_KEEP;
static_assert(UNZIP_BUFFER_SIZE == 28692u, "the buffers carry 20 bytes more than a read");
static_assert(UNZIP_READ_KEEP >= ZIP_DESCRIPTOR_SIZE + 4, "a resynchronisation steps back without a seek");
/* The allocation of the Deflate window: 8 bytes more than the INFLATE_WINDOW_SIZE used. */
const unsigned UNZIP_WINDOW_BLOCK = INFLATE_WINDOW_SIZE + 8u;
const int UNZIP_MESSAGE_CHARS = 1024;    /* a formatted message: as much as wvsprintfA formats */
/* Progress is reported in units of this many archive bytes: must equal METER_UNIT_BYTES
   (common/window_messages.h), the unit of UM_PROGRESS; platform_win32.cpp checks it. */
const unsigned UNZIP_PROGRESS_STEP = 10240u;

/* The fields of a local file header after its signature, as read (26 bytes on disk). */
struct LocalHeader {
    uint16_t versionNeeded;
    uint16_t flags;             /* ZIP_FLAG_... (unzip/zip_format.h) */
    uint16_t method;            /* ZIP_METHOD_... */
    uint16_t dosTime;
    uint16_t dosDate;
    uint32_t crc32;
    uint32_t compressedSize;    /* entry data not yet read: counts down as it is read */
    uint32_t uncompressedSize;
    uint16_t nameLength;
    uint16_t extraLength;
};

struct UnzipState {
    UnzipOptions *options;
    int busy;
    int testOnly;

    char archiveName[UNZIP_PATH_CHARS];  /* archivePath, with ".ZIP" when it has no dot */
    int archiveFile;                     /* PlatformFile of the archive, or PLATFORM_NO_FILE */
    int outputFile;                      /* PlatformFile of the entry being written, or none */
    /* The archive's one read buffer (UNZIP_BUFFER_SIZE bytes): every record, name, extra field,
       descriptor and the entry data come from it. readPtr is the next archive byte, readCount
       the bytes read after it; the bytes before it (at most UNZIP_READ_KEEP of them are kept
       across a refill) are the archive bytes just before that position. The file stands at
       readPtr + readCount. */
    unsigned char *readBuffer;
    unsigned char *readPtr;
    uint32_t readCount;
    unsigned char *inputBuffer;          /* UNZIP_BUFFER_SIZE bytes: an encrypted entry's data, decrypted */
    unsigned char *outputBuffer;         /* UNZIP_BUFFER_SIZE bytes */
    jmp_buf abortPoint;                  /* where AbortRun goes back to */
    int abortCode;                       /* the result AbortRun leaves with: 2 or 99 */
    char messageText[UNZIP_MESSAGE_CHARS];

    LocalHeader localHeader;
    char entryName[UNZIP_PATH_CHARS];    /* stored name; once built, the output path */
    int nameTooLong;                     /* the stored name did not fit entryName */
    char nameLastChar;                   /* last character of the whole stored name */
    size_t leafOffset;                   /* where the last component begins in the output path */
    char outputName[UNZIP_PATH_CHARS];   /* the output path as created (last component in ANSI) */
    int encrypted;
    int hasDescriptor;
    int sizeUnknown;                     /* deflated, bit 3, compressed size 0: read to the stream's end */
    int descriptorRead;                  /* entry output has consumed the data descriptor */
    uint32_t expectedCrc;                /* from the local header, or from the data descriptor */
    uint32_t entryBytesRead;             /* entry data handed to the reader of the entry */
    uint32_t localEntries;               /* local headers the walk has met */
    int passedBytes;                     /* the walk scanned over bytes that were no record */
    int recordsMet;                      /* the walk has met a local or central record */

    uint32_t crc;
    /* The decoders' input (into readBuffer, or inputBuffer when encrypted) and window. */
    InflateIo io;
    int32_t outCount;                    /* bytes gathered in outputBuffer */
    unsigned char *outPtr;
    /* The Deflate window; its first INFLATE_WINDOW_SIZE bytes are used. */
    unsigned char *slideWindow;

    uint32_t progressTotal;              /* archive bytes read in this run */
    uint32_t progressReported;           /* progressTotal at the last report */

    CipherKeys keys;                     /* traditional cipher */
    const char *currentPassword;         /* password in force, or null */
    char *passwordCopy;                  /* the engine's copy of the caller's password */
};

extern UnzipState unzipState;

#endif
