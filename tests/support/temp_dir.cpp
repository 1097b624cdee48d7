// TempDir and small file helpers for tests.
#include "tests/support/temp_dir.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "common/names.h"

namespace {
// Every folder a TempDir of this process made; a folder name of an ended process may come back
// with its process id, so the folders found on disk are never taken for this process's own.
std::vector<std::string> &MadeFolders()
{
    static std::vector<std::string> folders;
    return folders;
}
}  // namespace

std::vector<std::string> TempFoldersLeft()
{
    std::vector<std::string> left;
    for (const std::string &folder : MadeFolders())
        if (GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
            left.push_back(folder);
    return left;
}

TempDir::TempDir(const std::string &parent)
{
    char base[MAX_PATH];
    if (parent.empty())
        GetTempPathA(sizeof base, base);
    else
        lstrcpynA(base, parent.c_str(), sizeof base);
    static unsigned counter;
    for (;;) {
        char name[MAX_PATH + 64];
        wsprintfA(name, "%stk%lu_%u", base, GetCurrentProcessId(), ++counter);
        if (CreateDirectoryA(name, nullptr)) {
            path = std::string(name) + "\\";
            MadeFolders().push_back(path);
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            ADD_FAILURE() << "cannot create a temporary folder under " << base;
            path = base;
            return;
        }
    }
}

TempDir::~TempDir()
{
    RemoveTree(path);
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
    // first window starts it, and outlives it).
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

std::string Slashed(std::string path)
{
    for (char &c : path)
        if (c == '\\')
            c = '/';
    return path;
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
        char text[96];
        wsprintfA(text, "%u bytes (%u read), written %08lX%08lX, hash %08X", data.nFileSizeLow,
                  static_cast<unsigned>(bytes.size()), data.ftLastWriteTime.dwHighDateTime,
                  data.ftLastWriteTime.dwLowDateTime, hash);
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
