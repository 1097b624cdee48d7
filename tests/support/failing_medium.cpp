// FailingMedium: starts failing_fs (beside the test executable) on a folder, and unmounts it.
#include "tests/support/failing_medium.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/file_helpers.h"
#include "tests/support/helper_process.h"
#include "tests/support/host_program.h"

namespace {
// Polls for up to 10 s until the file's existence is as wanted.
bool AwaitExistence(const std::string &path, bool wanted)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(10))
        if (Exists(path) == wanted)
            return true;
    return false;
}
}  // namespace

FailingMedium::FailingMedium(const std::string &folderPath, unsigned size, unsigned failAfter)
    : folder(folderPath)
{
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    std::string helper = BesideTests("failing_fs");
    unixFolder = UnixPath(folder);
    if (unixFolder.empty() || !Exists(helper)) {
        ADD_FAILURE() << "cannot mount failing_fs on " << folder;
        return;
    }
    char numbers[32];
    wsprintfA(numbers, " %u %u", size, failAfter);
    StartHostProgram(helper + " \"" + unixFolder + "\"" + numbers);
    mounted = AwaitExistence(folder + "README.TXT", true);
    if (!mounted)
        ADD_FAILURE() << "failing_fs did not mount on " << unixFolder << " (is /dev/fuse usable?)";
}

FailingMedium::~FailingMedium()
{
    if (!mounted)
        return;
    // Lazily: Wine may still hold the folder open for a moment; the files vanish at once, and
    // failing_fs ends when the last use has gone.
    StartHostProgram(HostProgramPath("/usr/bin/fusermount3") + " -u -z \"" + unixFolder + "\"");
    if (!AwaitExistence(folder + "README.TXT", false))
        ADD_FAILURE() << "failing_fs stayed mounted on " << unixFolder;
}
