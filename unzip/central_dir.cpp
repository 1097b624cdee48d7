/* The bounded central-directory reader: the end record found in the file's tail, the directory
   before it walked record by record, every length checked before it is used. */
#include "unzip/central_dir.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "res/string_ids.h"
#include "unzip/engine.h"
#include "unzip/platform.h"
#include "unzip/zip_format.h"

/* The read buffer holds the longest tail an end record is looked for in, and any one field of a
   record (at most 65,535 bytes); the name buffer the longest name and its terminating zero. */
const unsigned READ_BUFFER_SIZE = 65536u + 64u;
const unsigned NAME_BUFFER_SIZE = 65536u;
static_assert(READ_BUFFER_SIZE >= ZIP_END_RECORD_SIZE + ZIP_MAX_COMMENT, "the tail fits the read buffer");
static_assert(READ_BUFFER_SIZE + NAME_BUFFER_SIZE == CENTRAL_DIR_BLOCK, "one block for the call");

namespace {

struct Reader {
    CentralDirReadFn read;
    void *context;
    unsigned char *buffer;  /* READ_BUFFER_SIZE bytes */
    uint64_t base;          /* file offset of buffer[0] */
    uint32_t held;          /* bytes of the file held from base */
};

/* The count bytes at offset (count at most 65,535 + 46, all inside the file as the caller has
   checked), read in pieces of the buffer's size; null after a failed or short read. */
const unsigned char *Fetch(Reader &r, uint64_t offset, uint32_t count)
{
    if (offset >= r.base && offset - r.base + count <= r.held)
        return r.buffer + (offset - r.base);
    r.base = offset;
    r.held = 0;
    int32_t got = r.read(r.context, offset, r.buffer, READ_BUFFER_SIZE);
    if (got < 0 || (uint32_t)got < count)
        return NULL;
    r.held = (uint32_t)got;
    return r.buffer;
}

/* Whether an extra field holds a ZIP64 record. */
int ExtraHasZip64(const unsigned char *extra, uint32_t length)
{
    while (length >= 4) {
        if (ZipGet16(extra) == ZIP64_EXTRA_ID)
            return 1;
        uint32_t size = ZipGet16(extra + 2);
        length -= 4;
        extra += 4;
        if (size > length)
            break;
        extra += size;
        length -= size;
    }
    return 0;
}

/* Finds the end record in the file's last bytes: the last signature whose comment ends exactly at
   the end of the file, else (bytes follow the archive, which the engine never reads) the last one
   whose comment ends inside it. A comment may hold an end record's bytes of its own. Fills info's
   endOffset and the record's 22 bytes. */
CentralDirStatus FindEndRecord(Reader &r, uint64_t fileSize, unsigned char *record, CentralDirInfo *info)
{
    if (fileSize < ZIP_END_RECORD_SIZE)
        return CENTRAL_DIR_NO_END;
    uint32_t tail = fileSize < ZIP_END_RECORD_SIZE + ZIP_MAX_COMMENT ? (uint32_t)fileSize : ZIP_END_RECORD_SIZE + ZIP_MAX_COMMENT;
    const unsigned char *bytes = Fetch(r, fileSize - tail, tail);
    if (!bytes)
        return CENTRAL_DIR_READ_ERROR;
    uint32_t found = tail;  /* none */
    for (uint32_t at = tail - ZIP_END_RECORD_SIZE + 1; at-- > 0;) {
        if (bytes[at] != 'P' || ZipGet32(bytes + at) != ZIP_SIGNATURE_END)
            continue;
        uint32_t recordEnd = at + ZIP_END_RECORD_SIZE + ZipGet16(bytes + at + ZIP_END_COMMENT_LENGTH);
        if (recordEnd <= tail && found == tail)
            found = at;
        if (recordEnd == tail) {
            found = at;
            break;
        }
    }
    if (found == tail)
        return CENTRAL_DIR_NO_END;
    memcpy(record, bytes + found, ZIP_END_RECORD_SIZE);
    info->endOffset = fileSize - tail + found;
    return CENTRAL_DIR_OK;
}

/* The end record's refusals, in the engine's order: ZIP64 disk numbers, a split archive; then the
   ZIP64 markers of the sizes, and a directory that does not fit before the record. */
CentralDirStatus CheckEndRecord(Reader &r, const unsigned char *record, CentralDirInfo *info)
{
    if (info->endOffset >= ZIP64_LOCATOR_SIZE) {
        const unsigned char *locator = Fetch(r, info->endOffset - ZIP64_LOCATOR_SIZE, 4);
        if (!locator)
            return CENTRAL_DIR_READ_ERROR;
        if (ZipGet32(locator) == ZIP_SIGNATURE_ZIP64_LOCATOR)
            return CENTRAL_DIR_ZIP64;
    }
    uint16_t disk = ZipGet16(record + ZIP_END_DISK);
    uint16_t directoryDisk = ZipGet16(record + ZIP_END_DIRECTORY_DISK);
    info->listed = ZipGet16(record + ZIP_END_ENTRIES);
    info->directorySize = ZipGet32(record + ZIP_END_DIRECTORY_SIZE);
    uint32_t directoryStart = ZipGet32(record + ZIP_END_DIRECTORY_OFFSET);
    if (disk == ZIP64_MARK16 || directoryDisk == ZIP64_MARK16)
        return CENTRAL_DIR_ZIP64;
    if (disk != 0 || directoryDisk != 0)
        return CENTRAL_DIR_SPLIT;
    if (info->directorySize == ZIP64_MARK32 || directoryStart == ZIP64_MARK32)
        return CENTRAL_DIR_ZIP64;
    /* The directory is taken where it must lie, right before the end record; its recorded start
       is not used (the engine does not use it either, and bytes in front of an archive move it). */
    if (info->directorySize > info->endOffset)
        return CENTRAL_DIR_DAMAGED;
    info->directoryOffset = info->endOffset - info->directorySize;
    return CENTRAL_DIR_OK;
}

CentralDirStatus WalkDirectory(Reader &r, char *name, CentralDirVisitFn visit, void *visitContext,
                               CentralDirInfo *info)
{
    uint64_t at = info->directoryOffset;
    uint64_t end = info->endOffset;
    while (at < end) {
        if (end - at < ZIP_CENTRAL_HEADER_SIZE)
            return CENTRAL_DIR_DAMAGED;
        const unsigned char *h = Fetch(r, at, ZIP_CENTRAL_HEADER_SIZE);
        if (!h)
            return CENTRAL_DIR_READ_ERROR;
        if (ZipGet32(h) != ZIP_SIGNATURE_CENTRAL)
            return CENTRAL_DIR_DAMAGED;
        CentralDirEntry entry;
        entry.index = info->found;
        entry.flags = ZipGet16(h + ZIP_CENTRAL_FLAGS);
        entry.method = ZipGet16(h + ZIP_CENTRAL_METHOD);
        entry.crc32 = ZipGet32(h + ZIP_CENTRAL_CRC);
        entry.compressedSize = ZipGet32(h + ZIP_CENTRAL_COMPRESSED_SIZE);
        entry.uncompressedSize = ZipGet32(h + ZIP_CENTRAL_SIZE);
        uint32_t nameLength = ZipGet16(h + ZIP_CENTRAL_NAME_LENGTH);
        uint32_t extraLength = ZipGet16(h + ZIP_CENTRAL_EXTRA_LENGTH);
        uint32_t commentLength = ZipGet16(h + ZIP_CENTRAL_COMMENT_LENGTH);
        uint16_t startDisk = ZipGet16(h + ZIP_CENTRAL_START_DISK);
        entry.localOffset = ZipGet32(h + ZIP_CENTRAL_LOCAL_OFFSET);
        uint64_t recordSize = (uint64_t)ZIP_CENTRAL_HEADER_SIZE + nameLength + extraLength + commentLength;
        if (recordSize > end - at)
            return CENTRAL_DIR_DAMAGED;

        if (entry.compressedSize == ZIP64_MARK32 || entry.uncompressedSize == ZIP64_MARK32
            || entry.localOffset == ZIP64_MARK32 || startDisk == ZIP64_MARK16) {
            const unsigned char *extra = Fetch(r, at + ZIP_CENTRAL_HEADER_SIZE + nameLength, extraLength);
            if (!extra)
                return CENTRAL_DIR_READ_ERROR;
            if (ExtraHasZip64(extra, extraLength))
                return CENTRAL_DIR_ZIP64;
        }
        const unsigned char *stored = Fetch(r, at + ZIP_CENTRAL_HEADER_SIZE, nameLength);
        if (!stored)
            return CENTRAL_DIR_READ_ERROR;
        memcpy(name, stored, nameLength);
        name[nameLength] = '\0';
        entry.name = name;
        entry.nameLength = nameLength;
        entry.isFolder = nameLength > 0 && EndsInSeparator(name, nameLength);
        /* As the engine's output path without folders: the last component, without the separators
           a component of its own may begin with ("/X"). */
        const char *leaf = LastComponent(name);
        while (IsZipSeparator(*leaf))
            ++leaf;
        entry.leaf = leaf;

        info->found++;
        if (visit && !visit(visitContext, &entry))
            return CENTRAL_DIR_STOPPED;
        at += recordSize;
    }
    /* An empty directory behind bytes that are none of its records: the engine finds no record
       there and refuses the file as no archive. */
    if (info->found == 0 && info->directoryOffset > 0)
        return CENTRAL_DIR_DAMAGED;
    /* The count is 16 bits wide: a directory of more than 65,535 records cannot match it. */
    if (info->found != info->listed)
        return info->listed == ZIP64_MARK16 ? CENTRAL_DIR_ZIP64 : CENTRAL_DIR_COUNT;
    return CENTRAL_DIR_OK;
}

void Format(char *text, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(text, size, format, args);
    va_end(args);
}

}  // namespace

int ReadCentralDirectory(CentralDirReadFn read, void *readContext, uint64_t fileSize, CentralDirVisitFn visit,
                         void *visitContext, CentralDirInfo *info)
{
    memset(info, 0, sizeof *info);
    unsigned char *block = (unsigned char *)malloc(CENTRAL_DIR_BLOCK);
    if (!block) {
        info->status = CENTRAL_DIR_NO_MEMORY;
        return 0;
    }
    Reader r = {read, readContext, block, 0, 0};
    unsigned char record[ZIP_END_RECORD_SIZE];
    CentralDirStatus status = FindEndRecord(r, fileSize, record, info);
    if (status == CENTRAL_DIR_OK)
        status = CheckEndRecord(r, record, info);
    if (status == CENTRAL_DIR_OK)
        status = WalkDirectory(r, (char *)block + READ_BUFFER_SIZE, visit, visitContext, info);
    free(block);
    info->status = status;
    return status == CENTRAL_DIR_OK;
}

unsigned CentralDirMessage(CentralDirStatus status)
{
    switch (status) {
    case CENTRAL_DIR_READ_ERROR:
        return MSG_READ_ERROR;
    case CENTRAL_DIR_NO_END:
    case CENTRAL_DIR_DAMAGED:
        return MSG_INVALID_HEADER;
    case CENTRAL_DIR_ZIP64:
        return MSG_ZIP64_ARCHIVE;
    case CENTRAL_DIR_SPLIT:
        return MSG_SPLIT_ARCHIVE;
    case CENTRAL_DIR_COUNT:
        return MSG_ENTRY_COUNT;
    case CENTRAL_DIR_NO_MEMORY:
        return MSG_NO_MEMORY;
    case CENTRAL_DIR_OK:
    case CENTRAL_DIR_STOPPED:
        break;
    }
    return 0;
}

const char *FormatCentralDirRefusal(const CentralDirInfo *info, const char *archivePath, char *text, size_t size)
{
    if (size == 0)
        return text;
    text[0] = '\0';
    unsigned id = CentralDirMessage(info->status);
    if (id == 0)
        return text;
    const char *format = PlatformLoadMessage(id);
    if (id == MSG_ENTRY_COUNT)
        Format(text, size, format, archivePath, (unsigned)info->listed, (unsigned)info->found);
    else if (id == MSG_READ_ERROR || id == MSG_ZIP64_ARCHIVE || id == MSG_SPLIT_ARCHIVE)
        Format(text, size, format, archivePath);
    else
        Format(text, size, "%s", format);
    return text;
}
