// The rules of a product folder and a companion folder, checked before anything is written.
#include "tools/tkmedium/product_rules.h"

#include <string.h>

#include <algorithm>

#include "tools/tkmedium/medium_platform.h"
#include "unzip/unzip.h"

namespace {
// The longest output path the engine builds is 259 characters; the shortest install folder with
// its separator ("C:\") takes 3 of them.
const size_t NAME_CHARS_LIMIT = 256;

std::string CompanionList()
{
    std::string list;
    for (const char *name : COMPANION_NAMES)
        list += (list.empty() ? "" : ", ") + std::string(name);
    return list;
}
}  // namespace

std::string NameRefusal(const std::string &name)
{
    if (name.size() > NAME_CHARS_LIMIT)
        return "is longer than " + std::to_string(NAME_CHARS_LIMIT) +
               " characters, so no install path of at most 259 characters can hold it";
    for (unsigned char c : name) {
        if (c < 0x20 || strchr("<>:\"/\\|?*", c))
            return "holds a character that Windows file names cannot hold";
    }
    if (name.back() == ' ' || name.back() == '.')
        return "ends in a space or a dot, which Windows drops from file names";
    // The engine's own rule: what the engine refuses as a device is refused here.
    if (IsDeviceName(name.data(), name.size()))
        return "names a device of Windows (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9)";
    // The setup copies the companion files into the install folder after the archive, and renames
    // the main program over its final name: a product file of one of these names would be replaced.
    for (const char *companion : COMPANION_NAMES)
        if (SameFileName(name, companion))
            return "is the name of a companion file, whose copy would replace it in the install folder";
    if (SameFileName(name, MAIN_PROGRAM_FILE))
        return std::string("is the main program's installed name, which the setup gives to ") + MAIN_PROGRAM_STORED;
    // The setup writes its own stub into the install folder before the archive; a product file of
    // that name would replace it there, whatever the stub's version check decided.
    if (SameFileName(name, STUB_FILE_NAME))
        return "is the name of the shell-extension stub, which the setup carries and writes itself";
    if (SameFileName(name, SETUP_PROGRAM_NAME) || SameFileName(name, ARCHIVE_FILE_NAME))
        return std::string("is the name of one of the medium's own files (") + SETUP_PROGRAM_NAME + ", " +
               ARCHIVE_FILE_NAME + "), not of a product file";
    if (SameFileName(name, HIDDEN_FOLDER_NAME))
        return "is the name of the folder the setup keeps its record of a run in; the setup refuses an archive "
               "entry of that name as a damaged medium";
    return "";
}

std::string EntryNameFault(const std::string &name)
{
    if (IsDeviceName(name.data(), name.size()))
        return "names a device of Windows, which the setup cannot create as a file";
    if (SameFileName(name, HIDDEN_FOLDER_NAME))
        return "is the name of the setup's record folder of a run, which the setup refuses as a damaged medium";
    return "";
}

bool ReadProduct(const std::string &folder, std::vector<ArchiveEntry> &entries, std::string &error)
{
    std::vector<FolderItem> items;
    if (!IsFolder(folder)) {
        error = "the product folder " + folder + " is not a folder";
        return false;
    }
    if (!ListFolder(folder, items, error)) {
        error = "cannot read the product folder " + folder + ": " + error;
        return false;
    }
    if (items.empty()) {
        error = "the product folder " + folder + " is empty";
        return false;
    }
    std::sort(items.begin(), items.end(), [](const FolderItem &a, const FolderItem &b) { return a.name < b.name; });
    bool hasMainProgram = false;
    for (const FolderItem &item : items) {
        if (item.isFolder) {
            error = "the product folder holds the sub-folder \"" + item.name +
                    "\": the setup installs every entry directly into the install folder, so the product "
                    "must be one flat folder of files";
            return false;
        }
        std::string refusal = NameRefusal(item.name);
        ArchiveEntry entry;
        if (refusal.empty() && !StoredName(item.name, entry.storedName, refusal))
            refusal = refusal.empty() ? "cannot be stored" : refusal;
        if (!refusal.empty()) {
            error = "the product file \"" + item.name + "\" " + refusal;
            return false;
        }
        // Only a name that passed is opened: in the Win32 build a device's name opens the device.
        std::string fault = PlainFileFault(folder, item);
        if (!fault.empty()) {
            error = "the product file \"" + item.name + "\" " + fault;
            return false;
        }
        if (item.size > ARCHIVE_SIZE_LIMIT) {
            error = "the product file \"" + item.name + "\" is 4 GiB or more, which the setup's archive format cannot hold";
            return false;
        }
        for (const ArchiveEntry &earlier : entries) {
            if (SameFileName(earlier.storedName, entry.storedName)) {
                error = "the product files \"" + earlier.storedName + "\" and \"" + item.name +
                        "\" differ only in case: installed, one would overwrite the other";
                return false;
            }
        }
        hasMainProgram = hasMainProgram || SameFileName(item.name, MAIN_PROGRAM_STORED);
        entry.sourcePath = JoinPath(folder, item.name);
        entry.size = item.size;
        GetDosDateTime(entry.sourcePath, entry.dosDate, entry.dosTime);
        entries.push_back(entry);
    }
    if (entries.size() >= ENTRY_COUNT_LIMIT) {
        error = "the product has " + std::to_string(entries.size()) +
                " files; the setup's archive format holds at most 65,534";
        return false;
    }
    if (!hasMainProgram) {
        error = std::string("the product folder has no \"") + MAIN_PROGRAM_STORED +
                "\": the setup renames it into the main program after the installation";
        return false;
    }
    return true;
}

bool ReadCompanions(const std::string &folder, std::vector<std::string> &sources, std::string &error)
{
    std::vector<FolderItem> items;
    if (!IsFolder(folder)) {
        error = "the companion folder " + folder + " is not a folder";
        return false;
    }
    if (!ListFolder(folder, items, error)) {
        error = "cannot read the companion folder " + folder + ": " + error;
        return false;
    }
    sources.assign(COMPANION_COUNT, std::string());
    for (const FolderItem &item : items) {
        size_t row = 0;
        while (row < COMPANION_COUNT && !SameFileName(item.name, COMPANION_NAMES[row]))
            ++row;
        if (row < COMPANION_COUNT && sources[row].empty() && !item.isFolder) {
            std::string fault = PlainFileFault(folder, item);
            if (!fault.empty()) {
                error = "the companion file \"" + item.name + "\" " + fault;
                return false;
            }
        }
        if (row == COMPANION_COUNT || !sources[row].empty() || item.isFolder) {
            error = "extra companion file \"" + item.name + "\": the companion folder must hold exactly " +
                    CompanionList();
            return false;
        }
        sources[row] = JoinPath(folder, item.name);
    }
    for (size_t row = 0; row < COMPANION_COUNT; ++row) {
        if (sources[row].empty()) {
            error = std::string("missing companion file ") + COMPANION_NAMES[row] + " in " + folder;
            return false;
        }
    }
    return true;
}
