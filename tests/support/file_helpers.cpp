// Small file helpers of the Win32 tests.
#include "tests/support/file_helpers.h"

#include "common/names.h"

bool Exists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

FileTimes TimesOf(const std::string &path)
{
    FileTimes times = {};
    HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        if (!GetFileTime(file, &times.creation, &times.access, &times.write))
            times = FileTimes{};
        CloseHandle(file);
    }
    return times;
}

FILETIME WriteTime(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

bool SetWriteTime(const std::string &path, const FILETIME &time)
{
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BOOL ok = SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    return ok != FALSE;
}

bool SameTime(const FILETIME &a, const FILETIME &b)
{
    return CompareFileTime(&a, &b) == 0;
}

ULONGLONG FileTimeValue(const FILETIME &time)
{
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME UtcTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME system = {year, month, 0, day, hour, minute, second, 0};
    FILETIME time = {};
    SystemTimeToFileTime(&system, &time);
    return time;
}

bool WriteFileBytes(const std::string &path, const std::string &bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

std::string ReadFileBytes(const std::string &path)
{
    // Any sharing: a file that a program's standard output went to may still be open in a process
    // that program started (Wine's desktop process gets the standard handles of the program whose
    // first window starts it, and outlives it), and a run's log is open for writing while it runs.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes;
    char chunk[65536];
    DWORD got;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got)
        bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

void RemoveTree(const std::string &folder)
{
    // The last character, not the last byte: in a double-byte code page a trail byte may have the
    // backslash's value (a folder named with such a character was never emptied).
    std::string root = folder;
    if (!root.empty() && *LastChar(root.c_str()) != '\\')
        root += '\\';
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((root + "*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string full = root + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full);
            } else {
                SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(full.c_str());
            }
        } while (FindNextFileA(search, &data));
        FindClose(search);
    }
    RemoveDirectoryA(root.c_str());
}

namespace {
void ListInto(const std::string &root, const std::string &relative, std::map<std::string, std::string> &listing)
{
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((root + relative + "*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        std::string path = relative + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            listing[path] = "folder";
            ListInto(root, path + "\\", listing);
            continue;
        }
        // FNV-1a over the bytes: a changed byte shows without the bytes in a failure's output.
        std::string bytes = ReadFileBytes(root + path);
        unsigned hash = 2166136261u;
        for (unsigned char byte : bytes)
            hash = (hash ^ byte) * 16777619u;
        // The file's count of names: a file put back must not keep a second name somewhere.
        DWORD links = 0;
        HANDLE file = CreateFileA((root + path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            BY_HANDLE_FILE_INFORMATION info;
            if (GetFileInformationByHandle(file, &info))
                links = info.nNumberOfLinks;
            CloseHandle(file);
        }
        char text[128];
        wsprintfA(text, "%u bytes (%u read), written %08lX%08lX, hash %08X, %lu names", data.nFileSizeLow,
                  static_cast<unsigned>(bytes.size()), data.ftLastWriteTime.dwHighDateTime,
                  data.ftLastWriteTime.dwLowDateTime, hash, links);
        listing[path] = text;
    } while (FindNextFileA(search, &data));
    FindClose(search);
}
}  // namespace

std::map<std::string, std::string> ListTree(const std::string &folder)
{
    std::string root = folder;
    if (!root.empty() && *LastChar(root.c_str()) != '\\')
        root += '\\';
    std::map<std::string, std::string> listing;
    ListInto(root, "", listing);
    return listing;
}

std::string Slashed(std::string path)
{
    for (char &c : path)
        if (c == '\\')
            c = '/';
    return path;
}

std::string SzddHeader(DWORD expandedSize)
{
    std::string header("SZDD\x88\xF0\x27\x33" "A_", 10);
    for (int i = 0; i < 4; ++i)
        header += static_cast<char>(expandedSize >> (8 * i));
    return header;
}
