/* The archive walker: local headers front to back, central records and the end record passed over,
   and the per-entry decision. */
#include <string.h>

#include "unzip/engine.h"
#include "unzip/platform.h"
#include "unzip/unzip_state.h"
#include "unzip/zip_format.h"

static_assert(ZIP_CENTRAL_HEADER_SIZE >= ZIP_LOCAL_HEADER_SIZE && ZIP_CENTRAL_HEADER_SIZE >= ZIP_END_RECORD_SIZE,
              "the record buffer holds each of the three records");

static int IsSignature(uint32_t value)
{
    return value == ZIP_SIGNATURE_LOCAL || value == ZIP_SIGNATURE_CENTRAL || value == ZIP_SIGNATURE_END;
}

static int ResyncSignature(void);
static void ReadLocalEntry(unsigned char *raw);
static void SkipCentralRecord(unsigned char *raw);
static void ReadEndRecord(unsigned char *raw);
static void ReadName(uint16_t length);
static int MatchSelection(void);

void WalkArchive(void)
{
    UnzipState &s = unzipState;
    s.localEntries = 0;
    s.passedBytes = 0;
    s.recordsMet = 0;
    for (;;) {
        /* Each record is read into a buffer of its whole size, the signature first. */
        unsigned char record[ZIP_CENTRAL_HEADER_SIZE];
        ReadArchive(record, 4);
        uint32_t signature = ZipGet32(record);
        if (signature == ZIP_SIGNATURE_LOCAL) {
            ReadLocalEntry(record);
        } else if (signature == ZIP_SIGNATURE_CENTRAL) {
            SkipCentralRecord(record);
        } else if (signature == ZIP_SIGNATURE_END) {
            ReadEndRecord(record);
            return;
        } else if (ResyncSignature()) {
            s.passedBytes = 1;
        } else {
            FailRun(MSG_INVALID_HEADER);
        }
    }
}

/* Scans forward from the byte after the first of the four just read (after an entry with a data
   descriptor, from where the 16 bytes passed over began) for the first place where one of the
   three signatures starts, and leaves the read position there. Fails at the end of the file. The
   scan runs over the read buffer and reports progress as it goes, so that a long run of bytes
   that are no record can be cancelled. */
static int ResyncSignature(void)
{
    UnzipState &s = unzipState;
    if ((s.localHeader.flags & ZIP_FLAG_DESCRIPTOR) && !BackArchive(ZIP_DESCRIPTOR_SIZE + 1))
        return 0;
    if (!BackArchive(3))
        return 0;
    for (;;) {
        if (PeekArchive(4) < 4)
            return 0;
        const unsigned char *p = s.readPtr;
        const unsigned char *last = s.readPtr + s.readCount - 4;
        for (; p <= last; ++p) {
            if (p[0] == 'P' && p[1] == 'K' && IsSignature(ZipGet32(p))) {
                uint32_t passed = (uint32_t)(p - s.readPtr);
                SkipArchive(passed);
                ReportProgress(0, passed);
                return 1;
            }
        }
        uint32_t passed = (uint32_t)(p - s.readPtr);
        SkipArchive(passed);
        ReportProgress(0, passed);
    }
}

/* Whether an extra field of the given length holds a ZIP64 record; reads the whole field. */
static int ExtraHasZip64(uint16_t length)
{
    int found = 0;
    while (length >= 4) {
        unsigned char head[4];
        ReadArchive(head, sizeof head);
        length -= 4;
        uint16_t size = ZipGet16(head + 2);
        if (ZipGet16(head) == ZIP64_EXTRA_ID)
            found = 1;
        uint16_t skip = size < length ? size : length;
        SkipArchive(skip);
        length -= skip;
    }
    SkipArchive(length);
    return found;
}

/* The end record's counts and disk numbers against what the walk met. Damage that made the walk
   lose records, a split archive's last part, an archive whose sizes are in ZIP64 records, and a
   file that only holds an end record behind bytes that are no archive are each refused. */
static void CheckEndRecord(const unsigned char *raw)
{
    UnzipState &s = unzipState;
    uint16_t disk = ZipGet16(raw + ZIP_END_DISK);
    uint16_t directoryDisk = ZipGet16(raw + ZIP_END_DIRECTORY_DISK);
    uint16_t total = ZipGet16(raw + ZIP_END_ENTRIES);
    const char *path = s.options->archivePath;
    if (disk == ZIP64_MARK16 || directoryDisk == ZIP64_MARK16)
        FailRun(MSG_ZIP64_ARCHIVE, path);
    if (disk != 0 || directoryDisk != 0)
        FailRun(MSG_SPLIT_ARCHIVE, path);
    if (s.passedBytes && !s.recordsMet)
        FailRun(MSG_INVALID_HEADER);
    /* The count is 16 bits wide: it is compared modulo 65,536. */
    if (total != (uint16_t)s.localEntries) {
        if (total == ZIP64_MARK16)
            FailRun(MSG_ZIP64_ARCHIVE, path);
        FailRun(MSG_ENTRY_COUNT, path, (unsigned)total, (unsigned)s.localEntries);
    }
}

/* raw holds the record's signature; the rest of the header is read after it. */
static void ReadLocalEntry(unsigned char *raw)
{
    UnzipState &s = unzipState;
    s.localEntries++;
    s.recordsMet = 1;
    ReadArchive(raw + 4, ZIP_LOCAL_HEADER_SIZE - 4);
    LocalHeader &h = s.localHeader;
    h.versionNeeded = ZipGet16(raw + ZIP_LOCAL_VERSION_NEEDED);
    h.flags = ZipGet16(raw + ZIP_LOCAL_FLAGS);
    h.method = ZipGet16(raw + ZIP_LOCAL_METHOD);
    h.dosTime = ZipGet16(raw + ZIP_LOCAL_TIME);
    h.dosDate = ZipGet16(raw + ZIP_LOCAL_DATE);
    h.crc32 = ZipGet32(raw + ZIP_LOCAL_CRC);
    h.compressedSize = ZipGet32(raw + ZIP_LOCAL_COMPRESSED_SIZE);
    h.uncompressedSize = ZipGet32(raw + ZIP_LOCAL_SIZE);
    h.nameLength = ZipGet16(raw + ZIP_LOCAL_NAME_LENGTH);
    h.extraLength = ZipGet16(raw + ZIP_LOCAL_EXTRA_LENGTH);
    s.hasDescriptor = (h.flags & ZIP_FLAG_DESCRIPTOR) != 0;
    s.encrypted = (h.flags & ZIP_FLAG_ENCRYPTED) != 0;
    /* A streamed Deflate entry may leave its size to the descriptor; Deflate marks its own end. */
    s.sizeUnknown = s.hasDescriptor && h.method == ZIP_METHOD_DEFLATED && h.compressedSize == 0;
    s.descriptorRead = 0;

    ReadName(h.nameLength);
    /* A size of all ones lives in the ZIP64 extra record, which this engine does not read. */
    if (h.compressedSize == ZIP64_MARK32 || h.uncompressedSize == ZIP64_MARK32) {
        if (ExtraHasZip64(h.extraLength))
            FailRun(MSG_ZIP64_ARCHIVE, s.options->archivePath);
    } else {
        SkipArchive(h.extraLength);
    }

    int skip = 0;
    if (h.nameLength > 0 && (s.nameTooLong ? IsZipSeparator(s.nameLastChar) : EndsInSeparator(s.entryName, h.nameLength))) {
        skip = 1;  /* a folder entry */
    } else if (h.uncompressedSize == 0 && s.options->skipEmpty && !s.sizeUnknown) {
        /* Known to be empty. A streamed Deflate entry's header says 0 because its sizes were
           not known when it was written: it may well hold data. (A stored entry is read by its
           compressed size, so with 0 there it is empty as read.) */
        skip = 1;
    } else if (!s.testOnly) {
        /* A name longer than a selection node can hold matches none of them. */
        if (s.options->selection && (s.nameTooLong || !MatchSelection()))
            skip = 1;
        else if (s.nameTooLong)
            RefuseLongName();
        else
            BuildOutputPath();
    } else if (s.nameTooLong) {
        RefuseLongName();
    }

    if (!skip) {
        if (s.encrypted && !CheckEncryptionHeader()) {
            char text[300];
            strcpy(text, s.currentPassword ? "INCORRECT PASSWORD" : "NO PASSWORD");
            ShowUnzipError(0, text);
            AbortRun(UNZIP_RESULT_FAILED);
        }
        ExtractEntry();
    } else {
        SkipArchive(h.compressedSize);
    }
    if (s.hasDescriptor && !s.descriptorRead)
        SkipArchive(ZIP_DESCRIPTOR_SIZE);
}

static void SkipCentralRecord(unsigned char *raw)
{
    unzipState.recordsMet = 1;
    ReadArchive(raw + 4, ZIP_CENTRAL_HEADER_SIZE - 4);
    ReadName(ZipGet16(raw + ZIP_CENTRAL_NAME_LENGTH));
    SkipArchive(ZipGet16(raw + ZIP_CENTRAL_EXTRA_LENGTH));
    SkipArchive(ZipGet16(raw + ZIP_CENTRAL_COMMENT_LENGTH));
}

static void ReadEndRecord(unsigned char *raw)
{
    ReadArchive(raw + 4, ZIP_END_RECORD_SIZE - 4);
    CheckEndRecord(raw);
    SkipArchive(ZipGet16(raw + ZIP_END_COMMENT_LENGTH));
}

static void ReadName(uint16_t length)
{
    UnzipState &s = unzipState;
    uint32_t fit = length < UNZIP_PATH_CHARS - 1 ? length : UNZIP_PATH_CHARS - 1;
    ReadArchive(s.entryName, fit);
    s.entryName[fit] = '\0';
    s.nameTooLong = length > fit;
    if (s.nameTooLong) {
        /* Only the last character of the rest matters (folder entries end in a separator). */
        if (length - fit > 1)
            SkipArchive(length - fit - 1);
        ReadArchive(&s.nameLastChar, 1);
    } else {
        s.nameLastChar = fit ? s.entryName[fit - 1] : '\0';
    }
}

static int MatchSelection(void)
{
    UnzipState &s = unzipState;
    if (!s.options->selection)
        return 1;
    for (SelectionNode *node = s.options->selection; node; node = node->next) {
        for (char *p = s.entryName; *p; p = (char *)PlatformNextNameChar(p))
            if (*p == '\\')
                *p = '/';
        if (PlatformCompareNoCase(node->name, s.entryName) == 0)
            return 1;
    }
    return 0;
}
