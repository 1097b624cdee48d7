// Archives written byte by byte for the engine's tests of both builds and for the setup's tests:
// local records with any header field, data or descriptor, the central directory and the end
// record. The field values are spelled out here rather than taken from the engine's format header,
// so that a wrong constant there is caught. Header-only: the native tests include it too.
#ifndef TK_TESTS_ZIP_BUILDER_H
#define TK_TESTS_ZIP_BUILDER_H

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

// CRC-32 of the ZIP format, bit by bit: the reference the engine's tables are checked against.
inline uint32_t Crc(const std::string &data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Appends value as a little-endian number of the given count of bytes.
inline void Put(std::string &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i));
}

// One entry of a hand-built archive. payload is the entry data exactly as stored.
struct ZipEntry {
    std::string name;
    std::string payload;
    uint16_t method = 0;
    uint16_t flags = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t dosTime = 0x6000;  // 12:00:00
    uint16_t dosDate = 0x2CC1;  // 1 June 2002
    std::string extra;
    std::string descriptor;     // bytes written after the data (when flag bit 3 is set)
};

// A stored entry of the content, its CRC and sizes filled in.
inline ZipEntry StoredEntry(const std::string &name, const std::string &content)
{
    ZipEntry entry;
    entry.name = name;
    entry.payload = content;
    entry.crc = Crc(content);
    entry.compressedSize = static_cast<uint32_t>(content.size());
    entry.uncompressedSize = static_cast<uint32_t>(content.size());
    return entry;
}

// The fields from the version needed to the name's length, as both headers hold them.
inline std::string HeaderFields(const ZipEntry &e)
{
    std::string out;
    Put(out, 20, 2);  // version needed: 2.0
    Put(out, e.flags, 2);
    Put(out, e.method, 2);
    Put(out, e.dosTime, 2);
    Put(out, e.dosDate, 2);
    Put(out, e.crc, 4);
    Put(out, e.compressedSize, 4);
    Put(out, e.uncompressedSize, 4);
    Put(out, static_cast<uint32_t>(e.name.size()), 2);
    return out;
}

// The entry's local record (header, name, extra, data, descriptor).
inline std::string LocalRecord(const ZipEntry &e)
{
    std::string out;
    Put(out, 0x04034B50, 4);
    out += HeaderFields(e);
    Put(out, static_cast<uint32_t>(e.extra.size()), 2);
    return out + e.name + e.extra + e.payload + e.descriptor;
}

// Local records, central directory and end record with the comment. Without withDirectory the end
// record counts the entries but says the directory is empty (the engine does not read it).
inline std::string BuildZip(const std::vector<ZipEntry> &entries, const std::string &comment = "",
                            bool withDirectory = true)
{
    std::string out, central;
    for (const ZipEntry &e : entries) {
        uint32_t offset = static_cast<uint32_t>(out.size());
        out += LocalRecord(e);
        Put(central, 0x02014B50, 4);
        Put(central, 20, 2);  // version made by
        central += HeaderFields(e);
        Put(central, 0, 2);   // extra field length
        Put(central, 0, 2);   // comment length
        Put(central, 0, 4);   // disk number, internal attributes
        Put(central, 0, 4);   // external attributes
        Put(central, offset, 4);
        central += e.name;
    }
    if (!withDirectory)
        central.clear();
    uint32_t centralOffset = withDirectory ? static_cast<uint32_t>(out.size()) : 0;
    out += central;
    Put(out, 0x06054B50, 4);
    Put(out, 0, 4);  // disk numbers
    Put(out, static_cast<uint32_t>(entries.size()), 2);
    Put(out, static_cast<uint32_t>(entries.size()), 2);
    Put(out, static_cast<uint32_t>(central.size()), 4);
    Put(out, centralOffset, 4);
    Put(out, static_cast<uint32_t>(comment.size()), 2);
    return out + comment;
}

// The entries (stored name, data) stored at 12:00:00 on 1 June 2002; method goes into every
// header, and badCrc replaces every entry's CRC by 0x0badc0de. With withDirectory the central
// directory lies before the end record, as the setup's forecast reads it; without, the end record
// says it is empty.
inline std::string StoredZip(const std::vector<std::pair<std::string, std::string>> &entries, uint16_t method = 0,
                             bool badCrc = false, bool withDirectory = false)
{
    std::vector<ZipEntry> records;
    for (const auto &entry : entries) {
        ZipEntry e = StoredEntry(entry.first, entry.second);
        e.method = method;
        if (badCrc)
            e.crc = 0x0badc0de;
        records.push_back(e);
    }
    return BuildZip(records, "", withDirectory);
}

#endif
