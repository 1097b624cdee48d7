// The archive read back by the engine in test mode (the run SETUP.EXE makes, without writing), and
// the CRCs of its central directory compared with the product files.
#include "tools/tkmedium/medium_check.h"

#include <stdio.h>
#include <string.h>

#include "tools/tkunzip/tkunzip_front.h"
#include "unzip/unzip.h"

namespace {
std::vector<std::string> engineBoxes;
size_t namesShown;

uint32_t Get32(const unsigned char *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Get16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The CRCs of the central directory in order, read through the end record (no archive comment).
bool CentralCrcs(const std::string &archive, std::vector<uint32_t> &crcs, std::string &error)
{
    FILE *file = fopen(archive.c_str(), "rb");
    if (!file) {
        error = "cannot open the archive again";
        return false;
    }
    std::vector<unsigned char> central;
    unsigned char end[END_RECORD_SIZE];
    bool ok = fseek(file, -static_cast<long>(END_RECORD_SIZE), SEEK_END) == 0 &&
              fread(end, 1, sizeof end, file) == sizeof end && Get32(end) == 0x06054b50;
    if (ok) {
        uint32_t size = Get32(end + 12), offset = Get32(end + 16);
        central.resize(size);
#ifdef _WIN32
        ok = _fseeki64(file, offset, SEEK_SET) == 0;
#else
        ok = fseeko(file, offset, SEEK_SET) == 0;
#endif
        ok = ok && fread(central.data(), 1, size, file) == size;
    }
    fclose(file);
    for (size_t at = 0; ok && at + CENTRAL_HEADER_SIZE <= central.size();) {
        const unsigned char *record = central.data() + at;
        if (Get32(record) != 0x02014b50)
            break;
        crcs.push_back(Get32(record + 16));
        at += CENTRAL_HEADER_SIZE + Get16(record + 28) + Get16(record + 30) + Get16(record + 32);
    }
    if (!ok)
        error = "the archive's central directory cannot be read back";
    return ok;
}
}  // namespace

// The engine's front reports each message box and each entry name here.
void PrintBox(const char *text)
{
    engineBoxes.push_back(text);
}

void PrintName(const char *)
{
    ++namesShown;
}

bool CheckArchive(const std::string &archive, const std::vector<ArchiveEntry> &entries, std::string &error)
{
    engineBoxes.clear();
    namesShown = 0;
    UnzipOptions options;
    memset(&options, 0, sizeof options);
    options.archivePath = archive.c_str();
    options.reportBadCrc = 1;
    options.ownerWindow = StartFront();
    // No password of the run's own: an encrypted archive opens with the build's default password,
    // as in SETUP.EXE.
    ExtractArchive(&options);
    StopFront();
    if (options.result != 0 || !engineBoxes.empty()) {
        error = "the setup's engine cannot read the archive it was given";
        if (!engineBoxes.empty())
            error += ": " + engineBoxes.front();
        return false;
    }
    if (namesShown != entries.size()) {
        error = "the setup's engine met " + std::to_string(namesShown) + " of the archive's " +
                std::to_string(entries.size()) + " entries";
        return false;
    }
    std::vector<uint32_t> crcs;
    if (!CentralCrcs(archive, crcs, error))
        return false;
    if (crcs.size() != entries.size()) {
        error = "the archive's central directory lists " + std::to_string(crcs.size()) + " entries, not " +
                std::to_string(entries.size());
        return false;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        uint32_t crc = 0;
        if (!FileCrc(entries[i].sourcePath, crc, error))
            return false;
        if (crc != crcs[i]) {
            char text[120];
            snprintf(text, sizeof text, ": CRC %08lx in the archive, %08lx in the product file",
                     static_cast<unsigned long>(crcs[i]), static_cast<unsigned long>(crc));
            error = entries[i].sourcePath + text;
            return false;
        }
    }
    return true;
}
