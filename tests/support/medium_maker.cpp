// RunTkmedium: tkmedium.exe in a process of its own, its output caught in a file.
#include "tests/support/medium_maker.h"

#include <windows.h>

#include "tests/support/setup_process.h"
#include "tests/support/temp_dir.h"

int RunTkmedium(const std::string &options, const std::string &product, const std::string &companions,
                const std::string &out, std::string &output, const std::string &setupExe)
{
    std::string setup = setupExe.empty() ? BuiltSetupExe() : setupExe;
    return RunTkmediumWith(options + " --setup \"" + setup + "\" --product \"" + product + "\" --companions \"" +
                               companions + "\" \"" + out + "\"",
                           output);
}

int RunTkmediumWith(const std::string &arguments, std::string &output, std::string *errors)
{
    std::string built = BuiltSetupExe();
    std::string tool = built.substr(0, built.find_last_of('\\') + 1) + "tkmedium.exe";
    std::string line = "\"" + tool + "\" " + arguments;
    TempDir scratch;
    std::string outLog = scratch / "tkmedium.out", errLog = scratch / "tkmedium.err";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    // Shared for reading, writing and deletion: a process that tkmedium starts (Wine's desktop process,
    // when its engine is the first to ask for the desktop) gets these handles as its standard output
    // and may hold them after tkmedium has ended; with less sharing the output could not be read (an
    // empty result) and the folder not removed.
    const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE out = CreateFileA(outLog.c_str(), GENERIC_WRITE, sharing, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    HANDLE err = errors ? CreateFileA(errLog.c_str(), GENERIC_WRITE, sharing, &inherit, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr)
                        : out;
    long code = -1;
    if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process = {};
        if (CreateProcessA(tool.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
            if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
                DWORD exitCode = 0;
                GetExitCodeProcess(process.hProcess, &exitCode);
                code = static_cast<long>(exitCode);
            } else {
                TerminateProcess(process.hProcess, 1);
                WaitForSingleObject(process.hProcess, 5000);
            }
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
    }
    if (err != out && err != INVALID_HANDLE_VALUE)
        CloseHandle(err);
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    output = ReadFileBytes(outLog);
    if (errors)
        *errors = ReadFileBytes(errLog);
    return code;
}

int ReplaceInFile(const std::string &path, const std::string &from, const std::string &to, int limit)
{
    std::string bytes = ReadFileBytes(path);
    int count = 0;
    for (size_t at = bytes.find(from); !from.empty() && at != std::string::npos && (limit == 0 || count < limit);
         at = bytes.find(from, at + to.size())) {
        bytes.replace(at, from.size(), to);
        ++count;
    }
    if (count && !WriteFileBytes(path, bytes))
        return -1;
    return count;
}
