// Archives of stored entries written byte by byte, for the engine's Win32 tests: local records and
// the end record with their count (the engine does not need the central directory), and for the
// acceptance's tests with the directory as well.
#ifndef TK_TESTS_STORED_ZIP_H
#define TK_TESTS_STORED_ZIP_H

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

// The entries (stored name, data) at 12:00:00 on 1 June 2002; method goes into every header, and
// badCrc replaces every entry's CRC. With withDirectory the central directory lies before the end
// record, as the setup's forecast reads it; without, the end record says it is empty.
inline std::string StoredZip(const std::vector<std::pair<std::string, std::string>> &entries, uint16_t method = 0,
                             bool badCrc = false, bool withDirectory = false)
{
    std::string out, directory;
    for (const auto &entry : entries) {
        uint32_t offset = static_cast<uint32_t>(out.size());
        std::string fields;  // from the version needed to the name's length, as both records hold them
        Put(fields, 20, 2);
        Put(fields, 0, 2);
        Put(fields, method, 2);
        Put(fields, 0x6000, 2);  // 12:00:00
        Put(fields, 0x2CC1, 2);  // 1 June 2002
        Put(fields, badCrc ? 0x0badc0de : Crc(entry.second), 4);
        Put(fields, static_cast<uint32_t>(entry.second.size()), 4);
        Put(fields, static_cast<uint32_t>(entry.second.size()), 4);
        Put(fields, static_cast<uint32_t>(entry.first.size()), 2);
        Put(out, 0x04034B50, 4);
        out += fields;
        Put(out, 0, 2);
        out += entry.first + entry.second;
        Put(directory, 0x02014B50, 4);
        Put(directory, 20, 2);  // version made by
        directory += fields;
        Put(directory, 0, 2);   // extra field length
        Put(directory, 0, 2);   // comment length
        Put(directory, 0, 4);   // disk number, internal attributes
        Put(directory, 0, 4);   // external attributes
        Put(directory, offset, 4);
        directory += entry.first;
    }
    if (!withDirectory)
        directory.clear();
    uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    out += directory;
    Put(out, 0x06054B50, 4);
    Put(out, 0, 4);  // disk numbers
    Put(out, static_cast<uint32_t>(entries.size()), 2);
    Put(out, static_cast<uint32_t>(entries.size()), 2);
    Put(out, static_cast<uint32_t>(directory.size()), 4);
    Put(out, withDirectory ? directoryOffset : 0, 4);
    Put(out, 0, 2);  // comment length
    return out;
}

#endif
