/* The whole installation by SETUP.EXE beside tkunzip.exe on the same archive, under Wine in the
   virtual desktop where the benchmark starts this program. Each round runs, for every medium in
   turn (the first one turning each round), both programs in alternating order: SETUP.EXE is
   started, its install-folder dialog is given the folder and OK is pressed as soon as the dialog
   is there (as the tests' driver does), and the time runs from OK to the end of the process, the
   start of the main program by the hand-off included; tkunzip.exe -d is timed from its start to
   its end, its own start included. Then a whole run of tkunzip.exe on a one-entry archive (Wine's
   start and end of a program that does what a run does) and the start of the main program as the
   hand-off makes it (WinExec of the stand-in, which returns once it is ready for input). The
   outputs are removed after each run, untimed. Writes one line per run to OUTPUT:
     ROUND LABEL PROGRAM SECONDS          (PROGRAM: setup, tkunzip, start, main)
   With ROUNDS 0 each program runs once and the lines give its Windows process id in hex in place
   of the seconds, for counting its Wine server requests.
     setup_bench OUTPUT ROUNDS TKUNZIP DESTROOT MAINPROGRAM ONEENTRY LABEL|MEDIUM[|SWITCHES]...
   Each MEDIUM is a complete medium (SETUP.EXE, setup.tk delivering MAINPROGRAM as tarvik32.ex_,
   the companion files); SWITCHES go on SETUP.EXE's command line. TK_STANDIN_SECONDS=0 in the
   environment makes the stand-in end at once. Win32 only. */
#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "common/product.h"
#include "res/dialog.h"
#include "tests/support/setup_driver.h"

namespace {

double Now()
{
    static LARGE_INTEGER frequency;
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / frequency.QuadPart;
}

void RemoveTree(const std::string &folder)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string path = folder + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

// Starts a program with its output going nowhere; false when it cannot be started.
bool Start(const std::string &exe, const std::string &arguments, const std::string &folder,
           PROCESS_INFORMATION *process)
{
    std::string line = "\"" + exe + "\" " + arguments;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                             nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = nul;
    startup.hStdError = nul;
    BOOL ok = CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                             folder.empty() ? nullptr : folder.c_str(), &startup, process);
    CloseHandle(nul);
    return ok != FALSE;
}

// Waits for the end of a started program; its exit code, or -1 after five minutes (then ended).
long Finish(PROCESS_INFORMATION *process)
{
    DWORD code = (DWORD)-1;
    if (WaitForSingleObject(process->hProcess, 300000) != WAIT_OBJECT_0)
        TerminateProcess(process->hProcess, 1);
    else
        GetExitCodeProcess(process->hProcess, &code);
    CloseHandle(process->hProcess);
    CloseHandle(process->hThread);
    return (long)code;
}

// What one run gives: its seconds (negative on failure) and the process's id.
struct Run {
    double seconds;
    DWORD processId;
};

// One installation: seconds from OK to the end of SETUP.EXE.
Run RunSetup(const std::string &medium, const std::string &switches, const std::string &dest)
{
    Run run = {-1, 0};
    PROCESS_INFORMATION process;
    if (!Start(medium + "\\" + SETUP_PROGRAM_NAME, switches, medium, &process))
        return run;
    run.processId = process.dwProcessId;
    WindowQuery folderDialog;
    folderDialog.processId = process.dwProcessId;
    folderDialog.withControl = ID_DESTPATH;
    HWND dialog = nullptr;
    double started = Now();
    while (!(dialog = FindTopWindow(folderDialog)) && Now() - started < 60)
        Sleep(1);
    if (!dialog) {
        Finish(&process);
        return run;
    }
    SendMessageA(GetDlgItem(dialog, ID_DESTPATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(dest.c_str()));
    double t0 = Now();
    PressButton(dialog, IDOK);
    long code = Finish(&process);
    double t = Now() - t0;
    run.seconds = code == 0 ? t : -1;
    return run;
}

// One whole run of a console program: seconds from its start to its end (exit code 0).
Run RunProgram(const std::string &exe, const std::string &arguments)
{
    Run run = {-1, 0};
    double t0 = Now();
    PROCESS_INFORMATION process;
    if (!Start(exe, arguments, "", &process))
        return run;
    run.processId = process.dwProcessId;
    long code = Finish(&process);
    double t = Now() - t0;
    run.seconds = code == 0 ? t : -1;
    return run;
}

// tkunzip.exe extracting an archive flat into a fresh folder, as the setup does.
Run RunTkunzip(const std::string &tkunzip, const std::string &archive, const std::string &dest)
{
    CreateDirectoryA(dest.c_str(), nullptr);
    Run run = RunProgram(tkunzip, "-d \"" + dest + "\" \"" + archive + "\"");
    RemoveTree(dest);
    return run;
}

// The main program's start as the hand-off makes it: seconds until WinExec returns, once the
// stand-in is ready for input; then its end is awaited, untimed.
Run RunMainProgram(const std::string &exe)
{
    std::string command = "\"" + exe + "\"";
    double t0 = Now();
    UINT started = WinExec(command.c_str(), SW_SHOW);
    double t = Now() - t0;
    for (double waited = Now(); FindWindowA(MAIN_WINDOW_CLASS, nullptr) && Now() - waited < 10;)
        Sleep(5);
    Run run = {started >= 32 ? t : -1, 0};
    return run;
}

struct Medium {
    std::string label, folder, switches;
};

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 8) {
        fprintf(stderr, "usage: setup_bench OUTPUT ROUNDS TKUNZIP DESTROOT MAINPROGRAM ONEENTRY LABEL|MEDIUM[|SWITCHES]...\n");
        return 2;
    }
    FILE *out = fopen(argv[1], "w");
    if (!out)
        return 1;
    int rounds = atoi(argv[2]);
    bool counting = rounds == 0;
    std::string tkunzip = argv[3], destRoot = argv[4], mainProgram = argv[5], oneEntry = argv[6];
    std::vector<Medium> media;
    for (int i = 7; i < argc; i++) {
        std::string argument = argv[i];
        size_t bar = argument.find('|'), second = argument.find('|', bar + 1);
        if (bar == std::string::npos) {
            fprintf(stderr, "setup_bench: %s is not LABEL|MEDIUM[|SWITCHES]\n", argv[i]);
            return 2;
        }
        Medium m = {argument.substr(0, bar), argument.substr(bar + 1, second == std::string::npos ? std::string::npos : second - bar - 1),
                    second == std::string::npos ? "" : argument.substr(second + 1)};
        media.push_back(m);
    }
    std::string setupDest = destRoot + "\\setup", tkDest = destRoot + "\\tk";
    // A line per run: the seconds, or in counting mode the process id.
    auto record = [&](int round, const std::string &label, const char *program, const Run &run) {
        if (counting)
            fprintf(out, "%d %s %s %lx\n", round, label.c_str(), program, run.processId);
        else
            fprintf(out, "%d %s %s %.4f\n", round, label.c_str(), program, run.seconds);
        fflush(out);
        return run.seconds >= 0;
    };
    bool ok = true;
    for (int round = 0; round < (counting ? 1 : rounds) && ok; round++) {
        for (size_t k = 0; k < media.size() && ok; k++) {
            const Medium &m = media[(k + round) % media.size()];
            for (int turn = 0; turn < 2 && ok; turn++) {
                if ((turn == 0) == ((round + k) % 2 == 0)) {
                    ok = record(round, m.label, "setup", RunSetup(m.folder, m.switches, setupDest));
                    RemoveTree(setupDest);
                } else {
                    ok = record(round, m.label, "tkunzip", RunTkunzip(tkunzip, m.folder + "\\" + ARCHIVE_FILE_NAME, tkDest));
                }
            }
        }
        if (ok)
            ok = record(round, "-", "start", RunTkunzip(tkunzip, oneEntry, tkDest));
        if (ok && !counting)
            ok = record(round, "-", "main", RunMainProgram(mainProgram));
    }
    if (!ok)
        fprintf(out, "failed\n");
    fclose(out);
    return ok ? 0 : 1;
}
