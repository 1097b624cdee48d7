/* The archive walker: local headers front to back, central records and the end record passed over,
   and the per-entry decision. */
#include <string.h>

#include "unzip/engine.h"
#include "unzip/platform.h"
#include "unzip/unzip_state.h"

#define SIGNATURE_LOCAL 0x04034B50u    /* "PK\3\4" */
#define SIGNATURE_CENTRAL 0x02014B50u  /* "PK\1\2" */
#define SIGNATURE_END 0x06054B50u      /* "PK\5\6" */

/* Bytes after the signature that are read in one piece. */
#define LOCAL_HEADER_REST 26
#define CENTRAL_HEADER_REST 42
#define END_RECORD_REST 18
#define DESCRIPTOR_SIZE 16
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

void WalkArchive(void)
{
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
        } else if (!ResyncSignature()) {
            FailRun(MSG_INVALID_HEADER);
        }
    }
}

int ResyncSignature(void)
{
    PlatformFile file = unzipState.archiveFile;
    /* After an entry with a data descriptor, start where the 16 bytes passed over began. */
    if ((unzipState.localHeader.flags & 8) && PlatformSeekCurrent(file, -17) == -1)
        return 0;
    for (;;) {
        unsigned char bytes[4];
        if (PlatformSeekCurrent(file, -3) == -1)
            return 0;
        if (PlatformRead(file, bytes, 4) != 4)
            return 0;
        if (IsSignature(Get32(bytes)))
            return PlatformSeekCurrent(file, -4) != -1;
    }
}

void ReadLocalEntry(void)
{
    UnzipState &s = unzipState;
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
    SkipArchive(h.extraLength);

    int skip = 0;
    if (h.nameLength > 0 && (s.nameTooLong ? IsSeparator(s.nameLastChar) : EndsInSeparator(s.entryName, h.nameLength))) {
        skip = 1;  /* a folder entry */
    } else if (h.uncompressedSize == 0 && s.options->skipEmpty) {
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

void SkipCentralRecord(void)
{
    unsigned char raw[CENTRAL_HEADER_REST];
    ReadArchive(raw, sizeof raw);
    ReadName(Get16(raw + 24));
    SkipArchive(Get16(raw + 26));
    SkipArchive(Get16(raw + 28));
}

void ReadEndRecord(void)
{
    unsigned char raw[END_RECORD_REST];
    ReadArchive(raw, sizeof raw);
    SkipArchive(Get16(raw + 16));
}

void ReadName(uint16_t length)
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

int MatchSelection(void)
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
