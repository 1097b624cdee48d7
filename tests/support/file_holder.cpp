// FileHolder: starts and stops the holdfile helper process.
#include "tests/support/file_holder.h"

#include <gtest/gtest.h>

#include "tests/support/helper_process.h"

// Has a second process keep a file open and steers it through two named manual-reset events. The
// constructors pass to Start, which creates both events before the process, then waits for the
// ready one. Release sets the other event and waits for the process to end; the destructor calls
// it too.
FileHolder::FileHolder(const std::string &path, const std::string &program)
{
    Start(path, program, false);
}

FileHolder::FileHolder(const std::string &path, const std::string &program, bool load)
{
    Start(path, program, load);
}

std::unique_ptr<FileHolder> FileHolder::LoadedLibrary(const std::string &path)
{
    return std::unique_ptr<FileHolder>(new FileHolder(path, "", true));
}

void FileHolder::Start(const std::string &path, const std::string &program, bool load)
{
    static unsigned counter;
    char name[64];
    // Process id and counter keep the names apart between test programs and between holders: the
    // second holder of process 300 uses tk_holdfile_300_2.
    wsprintfA(name, "tk_holdfile_%lu_%u", GetCurrentProcessId(), ++counter);
    std::string base = name;
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, (base + "_ready").c_str());
    releaseEvent = CreateEventA(nullptr, TRUE, FALSE, (base + "_release").c_str());

    std::string helper = program.empty() ? BesideTests("holdfile.exe") : program;
    std::string command = "\"" + helper + "\" \"" + path + "\" " + base + (load ? " load" : "");
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::string buffer = command;
    if (!CreateProcessA(helper.c_str(), &buffer[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << "cannot start " << helper;
    } else {
        // Waiting on the process as well ends the wait early when the helper exits without taking
        // the file.
        HANDLE waits[2] = {ready, process.hProcess};
        DWORD which = WaitForMultipleObjects(2, waits, FALSE, 20000);
        holding = which == WAIT_OBJECT_0;
        if (!holding)
            ADD_FAILURE() << "holdfile did not take " << path;
    }
    CloseHandle(ready);
}

void FileHolder::Release()
{
    if (process.hProcess) {
        SetEvent(releaseEvent);
        WaitForSingleObject(process.hProcess, 20000);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        // Cleared so that a second call, such as the destructor's, skips the wait and the closes.
        process = {};
    }
    holding = false;
}

FileHolder::~FileHolder()
{
    Release();
    CloseHandle(releaseEvent);
}
