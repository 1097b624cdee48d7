// The archive read back by the engine in test mode (the run SETUP.EXE makes, without writing), the
// CRCs of its central directory compared with the product files, and a finished medium checked
// file by file as the setup checks it.
#include "tools/tkmedium/medium_check.h"

#include <stdio.h>
#include <string.h>

#include "common/product.h"
#include "tools/tkmedium/file_positions.h"
#include "tools/tkmedium/medium_platform.h"
#include "tools/tkmedium/pe_image.h"
#include "tools/tkmedium/product_rules.h"
#include "tools/tkunzip/tkunzip_front.h"
#include "unzip/central_dir.h"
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

// The central-directory reader's read of the archive (a FILE), at 64-bit offsets.
int32_t ReadDirectoryBytes(void *context, uint64_t offset, void *buffer, uint32_t count)
{
    FILE *file = static_cast<FILE *>(context);
    if (!SeekFile(file, offset))
        return -1;
    size_t got = fread(buffer, 1, count, file);
    return ferror(file) ? -1 : static_cast<int32_t>(got);
}

// What a walk of the central directory keeps of each record.
struct DirectoryRecord {
    std::string leaf;
    bool isFolder;
    uint32_t crc;
};

int KeepRecord(void *context, const CentralDirEntry *entry)
{
    static_cast<std::vector<DirectoryRecord> *>(context)->push_back({entry->leaf, entry->isFolder != 0, entry->crc32});
    return 1;
}

// Reads the archive's central directory with the engine's reader, as the setup's forecast reads
// it; false with the engine's text for a refusal (or the reason the file cannot be read).
bool ReadDirectory(const std::string &archive, std::vector<DirectoryRecord> &records, std::string &error)
{
    FILE *file = fopen(archive.c_str(), "rb");
    if (!file) {
        error = "cannot be opened";
        return false;
    }
    int64_t end = FileLength(file);
    CentralDirInfo info;
    bool ok = end >= 0 && ReadCentralDirectory(ReadDirectoryBytes, file, static_cast<uint64_t>(end), KeepRecord,
                                               &records, &info);
    fclose(file);
    if (!ok) {
        char text[600];
        error = end < 0 ? std::string("cannot be read") : FormatCentralDirRefusal(&info, archive.c_str(), text, sizeof text);
    }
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
    std::vector<DirectoryRecord> records;
    if (!ReadDirectory(archive, records, error)) {
        error = "the archive's central directory cannot be read back: " + error;
        return false;
    }
    if (records.size() != entries.size()) {
        error = "the archive's central directory lists " + std::to_string(records.size()) + " entries, not " +
                std::to_string(entries.size());
        return false;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        uint32_t crc = 0;
        if (!FileCrc(entries[i].sourcePath, crc, error))
            return false;
        if (crc != records[i].crc) {
            char text[120];
            snprintf(text, sizeof text, ": CRC %08lx in the archive, %08lx in the product file",
                     static_cast<unsigned long>(records[i].crc), static_cast<unsigned long>(crc));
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
    const FolderItem *setup = find(SETUP_PROGRAM_NAME);
    WriteStamp setupStamp;
    bool stamped = false;
    if (!setup) {
        faults.push_back(std::string("no ") + SETUP_PROGRAM_NAME + " in the medium");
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
    for (const char *name : COMPANION_NAMES) {
        const FolderItem *companion = find(name);
        WriteStamp stamp;
        if (!companion) {
            faults.push_back(std::string("missing companion file ") + name + " (the setup stops with message 1013)");
        } else if (!GetWriteStamp(JoinPath(folder, companion->name), stamp)) {
            faults.push_back("the last-write time of " + companion->name + " cannot be read");
        } else if (stamped && FileTimeUnits(stamp) != FileTimeUnits(setupStamp)) {
            int64_t apart = FileTimeUnits(stamp) - FileTimeUnits(setupStamp);
            faults.push_back(companion->name + " is not stamped with the last-write time of " + SETUP_PROGRAM_NAME + " (" +
                             std::to_string(apart < 0 ? -apart : apart) + " units of 100 ns " +
                             (apart < 0 ? "earlier" : "later") +
                             "; the setup stops with message 1023): sign through tkmedium --sign, or make the "
                             "medium again after signing");
        }
    }
    const FolderItem *archive = find(ARCHIVE_FILE_NAME);
    if (!archive) {
        faults.push_back(std::string("no ") + ARCHIVE_FILE_NAME + " in the medium");
        return faults;
    }
    std::string archivePath = JoinPath(folder, archive->name);
    // The setup's forecast reads the central directory before anything changes: the archive's
    // end, the names it refuses and the main program; a refusal there stops the setup.
    std::vector<DirectoryRecord> records;
    if (!ReadDirectory(archivePath, records, error)) {
        faults.push_back(archive->name + ": the setup's reading of the central directory stops with \"" + error + "\"");
        return faults;
    }
    bool mainProgram = false;
    for (const DirectoryRecord &record : records) {
        if (record.isFolder)
            continue;
        std::string fault = EntryNameFault(record.leaf);
        if (!fault.empty())
            faults.push_back(archive->name + ": the entry \"" + record.leaf + "\" " + fault);
        mainProgram = mainProgram || SameFileName(record.leaf, MAIN_PROGRAM_STORED);
    }
    if (!mainProgram)
        faults.push_back(archive->name + " holds no " + MAIN_PROGRAM_STORED +
                         ", which the setup renames into the main program");
    // Then the engine reads the local records as the installation does: every CRC.
    if (!TestWithEngine(archivePath)) {
        for (const std::string &box : engineBoxes)
            faults.push_back(archive->name + ": the setup's engine stops with \"" + box + "\"");
        if (engineBoxes.empty())
            faults.push_back(archive->name + ": the setup's engine stops without a message");
    }
    return faults;
}
