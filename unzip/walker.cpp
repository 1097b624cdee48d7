/* The archive walker: local headers front to back, central records and the end record passed over,
   and the per-entry decision. */
#include <string.h>

#include "unzip/engine.h"
#include "unzip/platform.h"
#include "unzip/unzip_state.h"

#define SIGNATURE_LOCAL 0x04034B50u    /* "PK\3\4" */
#define SIGNATURE_CENTRAL 0x02014B50u  /* "PK\1\2" */
#define SIGNATURE_END 0x06054B50u      /* "PK\5\6" */
#define ZIP64_EXTRA_ID 0x0001u          /* the extra record that carries an entry's 64-bit sizes */
#define ZIP64_MARK16 0xFFFFu            /* a 16-bit count or disk number that lives in ZIP64 records */
#define ZIP64_MARK32 0xFFFFFFFFu        /* a 32-bit size that lives in the ZIP64 extra record */

/* Bytes after the signature that are read in one piece. */
#define LOCAL_HEADER_REST 26
#define CENTRAL_HEADER_REST 42
#define END_RECORD_REST 18
static_assert(4 + LOCAL_HEADER_REST == 30, "local file header is 30 bytes");
static_assert(4 + CENTRAL_HEADER_REST == 46, "central directory header is 46 bytes");
static_assert(4 + END_RECORD_REST == 22, "end of central directory record is 22 bytes");

static uint16_t Get16(const unsigned char *p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

static uint32_t Get32(const unsigned char *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static int IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

static int IsSignature(uint32_t value)
{
    return value == SIGNATURE_LOCAL || value == SIGNATURE_CENTRAL || value == SIGNATURE_END;
}

static int ResyncSignature(void);
static void ReadLocalEntry(void);
static void SkipCentralRecord(void);
static void ReadEndRecord(void);
static void ReadName(uint16_t length);
static int MatchSelection(void);

void WalkArchive(void)
{
    UnzipState &s = unzipState;
    s.localEntries = 0;
    s.passedBytes = 0;
    s.recordsMet = 0;
    for (;;) {
        unsigned char bytes[4];
        ReadArchive(bytes, 4);
        uint32_t signature = Get32(bytes);
        if (signature == SIGNATURE_LOCAL) {
            ReadLocalEntry();
        } else if (signature == SIGNATURE_CENTRAL) {
            SkipCentralRecord();
        } else if (signature == SIGNATURE_END) {
            ReadEndRecord();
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
    if ((s.localHeader.flags & 8) && !BackArchive(17))
        return 0;
    if (!BackArchive(3))
        return 0;
    for (;;) {
        if (PeekArchive(4) < 4)
            return 0;
        const unsigned char *p = s.readPtr;
        const unsigned char *last = s.readPtr + s.readCount - 4;
        for (; p <= last; ++p) {
            if (p[0] == 'P' && p[1] == 'K' && IsSignature(Get32(p))) {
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
        uint16_t size = Get16(head + 2);
        if (Get16(head) == ZIP64_EXTRA_ID)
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
    uint16_t disk = Get16(raw + 0);
    uint16_t directoryDisk = Get16(raw + 2);
    uint16_t total = Get16(raw + 6);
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

static void ReadLocalEntry(void)
{
    UnzipState &s = unzipState;
    s.localEntries++;
    s.recordsMet = 1;
    unsigned char raw[LOCAL_HEADER_REST];
    ReadArchive(raw, sizeof raw);
    LocalHeader &h = s.localHeader;
    h.versionNeeded = Get16(raw + 0);
    h.flags = Get16(raw + 2);
    h.method = Get16(raw + 4);
    h.dosTime = Get16(raw + 6);
    h.dosDate = Get16(raw + 8);
    h.crc32 = Get32(raw + 10);
    h.compressedSize = Get32(raw + 14);
    h.uncompressedSize = Get32(raw + 18);
    h.nameLength = Get16(raw + 22);
    h.extraLength = Get16(raw + 24);
    s.hasDescriptor = (h.flags & 8) != 0;
    s.encrypted = (h.flags & 1) != 0;
    /* A streamed Deflate entry may leave its size to the descriptor; Deflate marks its own end. */
    s.sizeUnknown = s.hasDescriptor && h.method == 8 && h.compressedSize == 0;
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
    if (h.nameLength > 0 && (s.nameTooLong ? IsSeparator(s.nameLastChar) : EndsInSeparator(s.entryName, h.nameLength))) {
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
            ShowUnzipError(text);
            AbortRun(2);
        }
        ExtractEntry();
    } else {
        SkipArchive(h.compressedSize);
    }
    if (s.hasDescriptor && !s.descriptorRead)
        SkipArchive(DESCRIPTOR_SIZE);
}

static void SkipCentralRecord(void)
{
    unzipState.recordsMet = 1;
    unsigned char raw[CENTRAL_HEADER_REST];
    ReadArchive(raw, sizeof raw);
    ReadName(Get16(raw + 24));
    SkipArchive(Get16(raw + 26));
    SkipArchive(Get16(raw + 28));
}

static void ReadEndRecord(void)
{
    unsigned char raw[END_RECORD_REST];
    ReadArchive(raw, sizeof raw);
    CheckEndRecord(raw);
    SkipArchive(Get16(raw + 16));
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
