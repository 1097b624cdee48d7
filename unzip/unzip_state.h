/* The engine's one module-level record, shared by the run, the walker, entry output and decryption. */
#ifndef TK_UNZIP_STATE_H
#define TK_UNZIP_STATE_H

#include <setjmp.h>
#include <stddef.h>
#include <stdint.h>

#include "unzip/unzip.h"

#define UNZIP_READ_SIZE 28672u      /* archive reads and output writes */
#define UNZIP_BUFFER_SIZE 28692u    /* input and output buffers: 20 bytes more than ever filled */
#define UNZIP_WINDOW_SIZE 32768u    /* Deflate sliding window */
#define UNZIP_WINDOW_BLOCK 32776u   /* its allocation: 8 bytes more than used */
#define UNZIP_PATH_CHARS 260        /* archiveName, entryName and the output path (MAX_PATH) */
#define UNZIP_MESSAGE_CHARS 1024    /* a formatted message: as much as wvsprintfA formats */
#define UNZIP_PROGRESS_STEP 10240u  /* progress is reported in units of this many bytes */

/* The fields of a local file header after its signature, as read (26 bytes on disk). */
struct LocalHeader {
    uint16_t versionNeeded;
    uint16_t flags;             /* bit 0: encrypted; bit 3: sizes and CRC follow in a data descriptor */
    uint16_t method;            /* 0 stored, 8 deflated */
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
    unsigned char *inputBuffer;          /* UNZIP_BUFFER_SIZE bytes */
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
    uint32_t entryBytesRead;             /* entry data read by FillInput */

    uint32_t crc;
    /* Reader of the current entry: bytes of inputBuffer not yet delivered, and the next one. */
    int32_t inCount;
    unsigned char *inPtr;
    int32_t outCount;                    /* bytes gathered in outputBuffer */
    unsigned char *outPtr;
    /* The Deflate window; its first UNZIP_WINDOW_SIZE bytes are used. */
    unsigned char *slideWindow;

    uint32_t progressTotal;              /* archive bytes read in this run */
    uint32_t progressReported;           /* progressTotal at the last report */

    uint32_t keys[3];                    /* traditional cipher */
    const char *currentPassword;         /* password in force, or null */
    char *passwordCopy;                  /* the engine's copy of the caller's password */
};

extern UnzipState unzipState;

/* Refills inputBuffer from the entry's remaining data (decrypting it when needed); sets inPtr to the
   buffer's start and inCount to the count, and returns it; 0 when the entry's data is used up. */
uint32_t FillInput(void);
/* Moves count bytes from the start of slideWindow to the output (CRC and write). */
void FlushWindow(uint32_t count);

#endif
