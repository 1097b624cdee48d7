// Writes the setup's archive: local entries, central directory and end record of a ZIP file, each
// entry stored or deflated by zlib and, when a password is given, under the traditional cipher.
#ifndef TK_ZIP_WRITER_H
#define TK_ZIP_WRITER_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

// The format's limits that the setup's engine reads: 32-bit sizes and offsets, and a 16-bit entry
// count whose value 0xFFFF announces the ZIP64 extension.
const uint64_t ARCHIVE_SIZE_LIMIT = 0xFFFFFFFFull;  // the largest archive (and entry) size: under 4 GiB
const size_t ENTRY_COUNT_LIMIT = 0xFFFF;             // fewer than 65,535 entries

struct ArchiveEntry {
    std::string sourcePath;  // the product file
    std::string storedName;  // its name in the archive (the OEM code page)
    uint16_t dosDate = 0, dosTime = 0;
    // Filled in by WriteArchive:
    uint32_t crc = 0;
    uint64_t size = 0;
    uint64_t compressedSize = 0;
    uint32_t headerOffset = 0;
    uint16_t method = 0;
};

struct ArchiveSettings {
    int level = 6;                  // 0 stores; 1 to 9 deflate at that zlib level
    const char *password = nullptr; // encrypts every entry when not null
    // Told as an entry starts (done 0) and after each piece of its file is read; once more from 0,
    // with again set, when an entry that Deflate does not shrink is written a second time, stored.
    std::function<void(const ArchiveEntry &entry, uint64_t done, bool again)> progress;
};

// The archive's exact size when every entry is stored.
uint64_t StoredArchiveSize(const std::vector<ArchiveEntry> &entries, bool encrypted);

// Writes the archive to path; false with the reason in error (the caller removes the file).
bool WriteArchive(const std::string &path, std::vector<ArchiveEntry> &entries, const ArchiveSettings &settings,
                  std::string &error);

// The CRC-32 of a whole file, through the engine's CRC routine.
bool FileCrc(const std::string &path, uint32_t &crc, std::string &error);

#endif
