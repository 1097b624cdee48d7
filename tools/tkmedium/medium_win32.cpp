// The medium builder's calls of the system with the Win32 API: ANSI names, FILETIME stamps.
#include <windows.h>

#include <stdio.h>

#include "common/system_library.h"
#include "tools/tkmedium/medium_platform.h"

// Implements the same calls over the ANSI Win32 functions, with GetLastError as the source of each
// reason, so SystemError must run before another call replaces that code. A write stamp is the
// 64-bit value of a FILETIME, split into its two halves whenever the system needs it. Names are
// checked by converting them to the OEM code page and back, and the temporary folder gets its
// unique name from the process id and a counter.
std::string SystemError()
{
    char text[512];
    DWORD code = GetLastError();
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                  text, sizeof text, nullptr);
    // System messages end in a full stop and a line break. Both are cut so that the text can stand
    // inside a longer message: "Access is denied." and its line break become "Access is denied".
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.'))
        --length;
    if (length == 0)
        return "error " + std::to_string(code);
    return std::string(text, length);
}

// Appends to items without clearing it; the caller passes an empty list if it wants this folder
// alone.
bool ListFolder(const std::string &folder, std::vector<FolderItem> &items, std::string &error)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(JoinPath(folder, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // The root of an empty drive has no "." entry to match, so a search that finds nothing is
        // an empty folder and no error.
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return true;
        error = SystemError();
        return false;
    }
    do {
        if (!lstrcmpA(found.cFileName, ".") || !lstrcmpA(found.cFileName, ".."))
            continue;
        FolderItem item;
        item.name = found.cFileName;
        item.isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        item.isRegularFile = !item.isFolder && !(found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE);
        // The size comes in two 32-bit halves, and the high one is widened before the shift. High
        // 1 and low 0 make 4294967296 bytes, which is 4 GiB.
        item.size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        items.push_back(item);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return true;
}

bool IsFolder(const std::string &path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {
typedef DWORD(WINAPI *FinalPathFunction)(HANDLE, LPSTR, DWORD, DWORD);

// GetFinalPathNameByHandleA, which Windows before Vista lacks; so do its file symbolic links.
FinalPathFunction FinalPathLookup()
{
    return LibraryEntry<FinalPathFunction>(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA");
}

// The final path of an open handle: where the file system finally put it, links resolved.
bool FinalPath(FinalPathFunction finalPath, HANDLE handle, std::string &path)
{
    char text[4 * MAX_PATH];
    DWORD length = finalPath(handle, text, sizeof text, 0);
    if (length == 0 || length >= sizeof text)
        return false;
    path.assign(text, length);
    return true;
}
}  // namespace

std::string PlainFileFault(const std::string &folder, const FolderItem &item)
{
    std::string path = JoinPath(folder, item.name);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "cannot be opened: " + SystemError();
    std::string fault;
    // Under Wine a FIFO opens without waiting and reads as empty; its handle is a pipe's.
    if (GetFileType(file) != FILE_TYPE_DISK)
        fault = "is not a plain file (a pipe or a device)";
    // Under Wine a symbolic link to a file lists with plain attributes; its final path is where
    // it points.
    FinalPathFunction finalPath = FinalPathLookup();
    std::string filePath, folderPath;
    if (fault.empty() && finalPath) {
        HANDLE directory = CreateFileA(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        bool known = directory != INVALID_HANDLE_VALUE && FinalPath(finalPath, directory, folderPath) &&
                     FinalPath(finalPath, file, filePath);
        if (directory != INVALID_HANDLE_VALUE)
            CloseHandle(directory);
        if (known && !folderPath.empty() && folderPath.back() == '\\')
            folderPath.pop_back();  // a drive's root
        if (!known)
            fault = "cannot be followed to its final path: " + SystemError();
        else if (!(filePath.size() > folderPath.size() + 1 &&
                   SameFileName(filePath.substr(0, folderPath.size()), folderPath) &&
                   filePath[folderPath.size()] == '\\' &&
                   filePath.find('\\', folderPath.size() + 1) == std::string::npos))
            fault = "lies outside the folder (it is a link to " + filePath + "): the archive would hold whatever it "
                    "points to";
    }
    CloseHandle(file);
    return fault;
}

bool RunSignCommand(const std::string &command, const std::string &path, std::string &error)
{
    std::string line;
    for (size_t at = 0; at < command.size(); ++at) {
        if (command.compare(at, 2, "{}") == 0) {
            line += "\"" + path + "\"";  // no Windows file name holds a double quote
            ++at;
        } else {
            line += command[at];
        }
    }
    fflush(stdout);
    fflush(stderr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        error = "cannot start the signing command: " + SystemError();
        return false;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    BOOL known = GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    if (known && code == 0)
        return true;
    error = known ? "the signing command exited with " + std::to_string(code) : "the signing command's exit code is unknown";
    return false;
}

bool PathExists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool GetWriteStamp(const std::string &path, WriteStamp &stamp)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    stamp.value = static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                       data.ftLastWriteTime.dwLowDateTime);
    return true;
}

int64_t FileTimeUnits(const WriteStamp &stamp)
{
    return stamp.value;
}

bool SetWriteStamp(const std::string &path, const WriteStamp &stamp)
{
    // Access to the attributes is enough to set times, so the file's data is not opened for
    // writing.
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(stamp.value);
    time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(stamp.value) >> 32);
    // The null pointer leaves the creation time as it is; the stamp goes to the last-access and
    // last-write times.
    BOOL ok = SetFileTime(file, nullptr, &time, &time);
    CloseHandle(file);
    return ok != 0;
}

// Cannot fail: a file whose time cannot be read gets the current time, as in the POSIX version.
void GetDosDateTime(const std::string &path, uint16_t &dosDate, uint16_t &dosTime)
{
    WriteStamp stamp;
    FILETIME utc, local;
    if (GetWriteStamp(path, stamp)) {
        utc.dwLowDateTime = static_cast<DWORD>(stamp.value);
        utc.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(stamp.value) >> 32);
    } else {
        GetSystemTimeAsFileTime(&utc);
    }
    WORD date = 0, time = 0;
    // A time outside the DOS range (1980 to 2107) becomes its first day.
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &date, &time)) {
        // Year 0, month 1 and day 1 give 33, which is 1 January 1980. Month and day count from 1,
        // so a plain 0 would be no valid date.
        date = (0 << 9) | (1 << 5) | 1;
        time = 0;
    }
    dosDate = date;
    dosTime = time;
}

bool StoredName(const std::string &name, std::string &stored, std::string &error)
{
    // The setup turns the stored OEM name back into ANSI; a name that does not survive the round
    // trip would be installed under another name.
    std::vector<char> oem(name.size() * 2 + 1), back(name.size() * 2 + 1);
    CharToOemA(name.c_str(), oem.data());
    lstrcpyA(back.data(), oem.data());
    OemToCharA(back.data(), back.data());
    // The conversion puts a similar character in place of one that the OEM code page lacks, and
    // reports no failure. Comparing the result with the original name is what reveals such a
    // change.
    if (name != back.data()) {
        error = "has characters that the OEM code page, in which the archive stores names, cannot hold";
        return false;
    }
    stored = oem.data();
    return true;
}

bool SameFileName(const std::string &a, const std::string &b)
{
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

bool MakeFolderBeside(const std::string &path, std::string &made, std::string &error)
{
    std::string base = path;
    while (base.size() > 1 && (base.back() == '\\' || base.back() == '/'))
        base.pop_back();
    // CreateDirectoryA fails on an existing name, so a folder left by an earlier run is passed
    // over and never reused. For "out" in process 1234 the names tried are "out.partial-1234-0",
    // then "out.partial-1234-1" and so on.
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        char suffix[40];
        snprintf(suffix, sizeof suffix, ".partial-%lu-%u", GetCurrentProcessId(), attempt);
        std::string candidate = base + suffix;
        if (CreateDirectoryA(candidate.c_str(), nullptr)) {
            made = candidate;
            return true;
        }
        // Another number helps only against a name that is taken. Any other failure, such as a
        // missing parent, ends the search with its code still there for SystemError.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    error = SystemError();
    return false;
}

// Failures are ignored. RemoveDirectoryA refuses a folder that is not empty, so a file that could
// not be deleted keeps the folder in place.
void RemoveFlatFolder(const std::string &folder)
{
    std::vector<FolderItem> items;
    std::string ignored;
    ListFolder(folder, items, ignored);
    for (const FolderItem &item : items)
        DeleteFileA(JoinPath(folder, item.name).c_str());
    RemoveDirectoryA(folder.c_str());
}

bool RenameFolder(const std::string &from, const std::string &to, std::string &error)
{
    // MoveFileA does not replace an existing target, so the new name must be free.
    if (MoveFileA(from.c_str(), to.c_str()))
        return true;
    error = SystemError();
    return false;
}

std::string JoinPath(const std::string &folder, const std::string &name)
{
    // Both separators count as an ending, so "C:\" and "out/" get no second one.
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/')
        return folder + name;
    return folder + "\\" + name;
}
