/* The archive's central directory, read through its end record before anything is extracted: the
   entry count, each entry's stored name and sizes, and the reasons for which the engine would
   refuse the archive at its end (ZIP64, a split archive, a count that differs from the records).
   The bytes are untrusted: every length is checked against the file and the directory, and the
   reader holds one block of CENTRAL_DIR_BLOCK bytes for the call. The file is read through the
   caller's read routine at 64-bit offsets, so that the tail of an archive of any size is reached
   at once. This header includes no Windows header. */
#ifndef TK_UNZIP_CENTRAL_DIR_H
#define TK_UNZIP_CENTRAL_DIR_H

#include <stddef.h>
#include <stdint.h>

/* Reads up to count bytes at offset into buffer; returns the count read (fewer only at the end of
   the file) or -1 on a read error. */
typedef int32_t (*CentralDirReadFn)(void *context, uint64_t offset, void *buffer, uint32_t count);

/* One central-directory record as the visitor sees it; the texts live until the visitor returns. */
struct CentralDirEntry {
    uint32_t index;            /* 0 for the first record */
    const char *name;          /* the stored name (OEM), zero-terminated; a zero byte in it ends it early */
    uint32_t nameLength;       /* bytes stored for the name */
    const char *leaf;          /* the name an extraction without folders writes: the part after the
                                  last separator, as the engine takes it (inside name) */
    int isFolder;              /* the stored name ends in a separator: the engine writes nothing */
    uint16_t flags;
    uint16_t method;
    uint32_t crc32;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint32_t localOffset;
};

/* Called for each record in directory order, before the end's checks are complete; returns 1 to go
   on, 0 to stop (CENTRAL_DIR_STOPPED). */
typedef int (*CentralDirVisitFn)(void *context, const CentralDirEntry *entry);

/* The outcome of a reading; each refusal names the engine's text for it (CentralDirMessage). */
enum CentralDirStatus {
    CENTRAL_DIR_OK = 0,
    CENTRAL_DIR_STOPPED,      /* the visitor stopped the walk */
    CENTRAL_DIR_READ_ERROR,   /* a read failed: MSG_READ_ERROR */
    CENTRAL_DIR_NO_END,       /* no end record in the file's last 65,557 bytes: MSG_INVALID_HEADER */
    CENTRAL_DIR_DAMAGED,      /* the directory does not fit before the end record, or a record is no
                                 central record or runs past the directory: MSG_INVALID_HEADER */
    CENTRAL_DIR_ZIP64,        /* ZIP64 records or markers: MSG_ZIP64_ARCHIVE */
    CENTRAL_DIR_SPLIT,        /* a part of a split archive: MSG_SPLIT_ARCHIVE */
    CENTRAL_DIR_COUNT,        /* the end record's count is not the number of records (so also more
                                 records than 65,535): MSG_ENTRY_COUNT */
    CENTRAL_DIR_NO_MEMORY     /* the reader's block could not be allocated: MSG_NO_MEMORY */
};

struct CentralDirInfo {
    CentralDirStatus status;
    uint32_t listed;           /* entries the end record lists */
    uint32_t found;            /* central records read */
    uint64_t endOffset;        /* where the end record begins */
    uint64_t directoryOffset;  /* where the directory begins: the end record less its size */
    uint32_t directorySize;
};

/* The reader's one allocation: the file's last 65,557 bytes (an end record and the longest
   comment), or one record's name or extra field, and the zero-terminated name. */
const unsigned CENTRAL_DIR_BLOCK = 2u * 65536u + 64u;

/* Reads the directory of a file of fileSize bytes; visit may be null. Returns 1 when the status is
   CENTRAL_DIR_OK, else 0; info is filled in either case. */
int ReadCentralDirectory(CentralDirReadFn read, void *readContext, uint64_t fileSize, CentralDirVisitFn visit,
                         void *visitContext, CentralDirInfo *info);

/* The string id of the engine's text for a refusal (MSG_...), 0 for CENTRAL_DIR_OK and
   CENTRAL_DIR_STOPPED. */
unsigned CentralDirMessage(CentralDirStatus status);

/* The engine's text for the refusal in info, filled in as the engine fills it (the archive path as
   given, the counts), into text of size bytes (cut to fit); an empty text when there is no
   refusal. Returns text. */
const char *FormatCentralDirRefusal(const CentralDirInfo *info, const char *archivePath, char *text, size_t size);

#endif
