// The archive read back by the engine in test mode (the run SETUP.EXE makes, without writing), the
// CRCs of its central directory compared with the product files, and a finished medium checked
// file by file as the setup checks it.
#include "tools/tkmedium/medium_check.h"

#include <stdio.h>
#include <string.h>

#include "tools/tkmedium/medium_platform.h"
#include "tools/tkmedium/pe_image.h"
#include "tools/tkmedium/product_rules.h"
#include "tools/tkunzip/tkunzip_front.h"
#include "unzip/unzip.h"

namespace {
// What the engine's front reported during the last test run.
std::vector<std::string> engineBoxes, engineNames;

// Tests the archive with the engine as SETUP.EXE extracts it (CRC checks on, no password of the
// run's own: an encrypted archive opens with the build's default password); true when the run
// ended without a message.
bool TestWithEngine(const std::string &archive)
{
    engineBoxes.clear();
    engineNames.clear();
    UnzipOptions options;
    memset(&options, 0, sizeof options);
    options.archivePath = archive.c_str();
    options.reportBadCrc = 1;
    options.ownerWindow = StartFront();
    ExtractArchive(&options);
    StopFront();
    return options.result == 0 && engineBoxes.empty();
}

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

void PrintName(const char *name)
{
    engineNames.push_back(name);
}

bool CheckArchive(const std::string &archive, const std::vector<ArchiveEntry> &entries, std::string &error)
{
    if (!TestWithEngine(archive)) {
        error = "the setup's engine cannot read the archive it was given";
        if (!engineBoxes.empty())
            error += ": " + engineBoxes.front();
        return false;
    }
    if (engineNames.size() != entries.size()) {
        error = "the setup's engine met " + std::to_string(engineNames.size()) + " of the archive's " +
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

std::vector<std::string> MediumFaults(const std::string &folder)
{
    std::vector<std::string> faults;
    std::vector<FolderItem> items;
    std::string error;
    if (!IsFolder(folder) || !ListFolder(folder, items, error)) {
        faults.push_back(folder + " is not a folder that can be read" + (error.empty() ? "" : ": " + error));
        return faults;
    }
    // The setup finds its files by name without regard to case, as its file system does.
    auto find = [&items](const char *name) -> const FolderItem * {
        for (const FolderItem &item : items)
            if (!item.isFolder && SameFileName(item.name, name))
                return &item;
        return nullptr;
    };
    const FolderItem *setup = find(setupProgramName);
    WriteStamp setupStamp;
    bool stamped = false;
    if (!setup) {
        faults.push_back(std::string("no ") + setupProgramName + " in the medium");
    } else {
        std::string path = JoinPath(folder, setup->name);
        std::string fault = SetupFileFault(path);
        if (!fault.empty())
            faults.push_back(setup->name + " " + fault);
        stamped = GetWriteStamp(path, setupStamp);
        if (!stamped)
            faults.push_back("the last-write time of " + setup->name + " cannot be read");
    }
    // Each companion file carries SETUP.EXE's last-write time to the 100-ns unit (the unit of a
    // Windows file time), or the setup stops with message 1023 before it changes anything.
    for (const char *name : companionNames) {
        const FolderItem *companion = find(name);
        WriteStamp stamp;
        if (!companion) {
            faults.push_back(std::string("missing companion file ") + name + " (the setup stops with message 1013)");
        } else if (!GetWriteStamp(JoinPath(folder, companion->name), stamp)) {
            faults.push_back("the last-write time of " + companion->name + " cannot be read");
        } else if (stamped && FileTimeUnits(stamp) != FileTimeUnits(setupStamp)) {
            int64_t apart = FileTimeUnits(stamp) - FileTimeUnits(setupStamp);
            faults.push_back(companion->name + " is not stamped with the last-write time of SETUP.EXE (" +
                             std::to_string(apart < 0 ? -apart : apart) + " units of 100 ns " +
                             (apart < 0 ? "earlier" : "later") +
                             "; the setup stops with message 1023): sign through tkmedium --sign, or make the "
                             "medium again after signing");
        }
    }
    const FolderItem *archive = find(archiveFileName);
    if (!archive) {
        faults.push_back(std::string("no ") + archiveFileName + " in the medium");
        return faults;
    }
    std::string archivePath = JoinPath(folder, archive->name);
    if (!TestWithEngine(archivePath)) {
        for (const std::string &box : engineBoxes)
            faults.push_back(archive->name + ": the setup's engine stops with \"" + box + "\"");
        if (engineBoxes.empty())
            faults.push_back(archive->name + ": the setup's engine stops without a message");
    }
    // The names the setup refuses, of the entries the engine met (each shown by its last part).
    bool mainProgram = false;
    for (const std::string &name : engineNames) {
        std::string fault = EntryNameFault(name);
        if (!fault.empty())
            faults.push_back(archive->name + ": the entry \"" + name + "\" " + fault);
        mainProgram = mainProgram || SameFileName(name, mainProgramName);
    }
    if (engineBoxes.empty() && !mainProgram)
        faults.push_back(archive->name + " holds no " + mainProgramName +
                         ", which the setup renames into the main program");
    return faults;
}
