// TempDir: a folder of its own for a test.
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
