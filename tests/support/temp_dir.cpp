// TempDir: a folder of its own for a test.
#include "tests/support/temp_dir.h"

#include <windows.h>

#include <gtest/gtest.h>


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
        if (Exists(folder))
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
