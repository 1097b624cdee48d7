// TempDir and small file helpers for tests.
#include "tests/support/temp_dir.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "common/names.h"
#include "setup/transaction.h"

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

TempDir::TempDir()
{
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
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
    // A test that accepted a folder in this one leaves the transaction open over it, with its
    // record held: the undo closes it, as the run's end would.
    std::string open = TransactionFolder();
    // The undo leaves the current folder on the medium, which may be another test folder: the test's
    // own current folder comes back, or the temporary root where that was removed.
    if (open.size() >= path.size() && lstrcmpiA(open.substr(0, path.size()).c_str(), path.c_str()) == 0) {
        char current[MAX_PATH] = "";
        GetCurrentDirectoryA(sizeof current, current);
        UndoTransaction();
        if (!SetCurrentDirectoryA(current)) {
            char temp[MAX_PATH] = "";
            GetTempPathA(sizeof temp, temp);
            SetCurrentDirectoryA(temp);
        }
    }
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
