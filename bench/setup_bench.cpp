/* The whole installation by SETUP.EXE beside tkunzip.exe on the same archive, under Wine in the
   virtual desktop where the benchmark starts this program. Each round runs both, in alternating
   order: SETUP.EXE is started, its install-folder dialog is given the folder and OK is pressed as
   soon as the dialog is there (as the tests' driver does), and the time runs from OK to the end of
   the process; tkunzip.exe is timed from its start to its end. A third program start, tkunzip.exe
   without arguments, gives Wine's own start cost, and a fourth the start of the main program as
   the setup's hand-off makes it: WinExec of the stand-in, which returns once the program is ready
   for input. The outputs are removed after each run, untimed. Appends one line of figures
   (seconds: median, then the range) to OUTPUT.
     setup_bench OUTPUT LABEL ROUNDS MEDIUM TKUNZIP DESTROOT MAINPROGRAM
   MEDIUM is a complete medium (SETUP.EXE, setup.tk delivering MAINPROGRAM as tarvik32.ex_, the
   companion files); TK_STANDIN_SECONDS=0 in the environment makes the stand-in end at once.
   Win32 only. */
#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "res/dialog.h"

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

// Waits for the end of a started program; its exit code, or -1 after two minutes (then ended).
long Finish(PROCESS_INFORMATION *process)
{
    DWORD code = (DWORD)-1;
    if (WaitForSingleObject(process->hProcess, 120000) != WAIT_OBJECT_0)
        TerminateProcess(process->hProcess, 1);
    else
        GetExitCodeProcess(process->hProcess, &code);
    CloseHandle(process->hProcess);
    CloseHandle(process->hThread);
    return (long)code;
}

struct Search {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindFolderDialog(HWND window, LPARAM data)
{
    Search *search = reinterpret_cast<Search *>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && IsWindowVisible(window) && GetDlgItem(window, ID_DESTPATH)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// One installation: seconds from OK to the end of SETUP.EXE, or a negative value on failure.
double RunSetup(const std::string &medium, const std::string &dest)
{
    PROCESS_INFORMATION process;
    if (!Start(medium + "\\SETUP.EXE", "", medium, &process))
        return -1;
    Search search = {process.dwProcessId, nullptr};
    double started = Now();
    while (!search.found && Now() - started < 60) {
        EnumWindows(FindFolderDialog, reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            Sleep(1);
    }
    if (!search.found) {
        Finish(&process);
        return -1;
    }
    SendMessageA(GetDlgItem(search.found, ID_DESTPATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(dest.c_str()));
    double t0 = Now();
    PostMessageA(search.found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(search.found, IDOK)));
    long code = Finish(&process);
    double t = Now() - t0;
    return code == 0 ? t : -1;
}

// One whole run of a console program: seconds from its start to its end (exit codes as expected).
double RunProgram(const std::string &exe, const std::string &arguments, long expected)
{
    double t0 = Now();
    PROCESS_INFORMATION process;
    if (!Start(exe, arguments, "", &process))
        return -1;
    long code = Finish(&process);
    double t = Now() - t0;
    return code == expected ? t : -1;
}

// The main program's start as the hand-off makes it: seconds until WinExec returns, once the
// stand-in is ready for input; then its end is awaited, untimed.
double RunMainProgram(const std::string &exe)
{
    std::string command = "\"" + exe + "\"";
    double t0 = Now();
    UINT started = WinExec(command.c_str(), SW_SHOW);
    double t = Now() - t0;
    for (double waited = Now(); FindWindowA("Tarvik2WClass", nullptr) && Now() - waited < 10;)
        Sleep(5);
    return started >= 32 ? t : -1;
}

std::string Figures(std::vector<double> v, const char *format)
{
    std::sort(v.begin(), v.end());
    char text[128];
    char one[32];
    std::string f = std::string(format) + " (" + format + "-" + format + ")";
    snprintf(one, sizeof one, "%s", f.c_str());
    snprintf(text, sizeof text, one, v[v.size() / 2], v.front(), v.back());
    return text;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 8) {
        fprintf(stderr, "usage: setup_bench OUTPUT LABEL ROUNDS MEDIUM TKUNZIP DESTROOT MAINPROGRAM\n");
        return 2;
    }
    FILE *out = fopen(argv[1], "a");
    if (!out)
        return 1;
    std::string label = argv[2];
    int rounds = atoi(argv[3]);
    std::string medium = argv[4], tkunzip = argv[5], destRoot = argv[6], mainProgram = argv[7];
    std::string setupDest = destRoot + "\\setup", tkDest = destRoot + "\\tk";
    std::vector<double> setup, whole, start, handOff, ratio;
    for (int round = 0; round < rounds; round++) {
        double s = -1, t = -1;
        for (int turn = 0; turn < 2; turn++) {
            if ((turn == 0) == (round % 2 == 0)) {
                s = RunSetup(medium, setupDest);
                RemoveTree(setupDest);
            } else {
                CreateDirectoryA(tkDest.c_str(), nullptr);
                t = RunProgram(tkunzip, "-d \"" + tkDest + "\" \"" + medium + "\\setup.tk\"", 0);
                RemoveTree(tkDest);
            }
        }
        double w = RunProgram(tkunzip, "", 64);  // the usage text: Wine's start and end alone
        double m = RunMainProgram(mainProgram);
        if (s < 0 || t < 0 || w < 0 || m < 0) {
            fprintf(out, "%s: round %d failed (SETUP.EXE %.3f, tkunzip.exe %.3f, start %.3f, main program %.3f)\n",
                    label.c_str(), round, s, t, w, m);
            fclose(out);
            return 1;
        }
        setup.push_back(s);
        whole.push_back(t);
        start.push_back(w);
        handOff.push_back(m);
        ratio.push_back(s / t);
    }
    fprintf(out, "%s SETUP.EXE(OK->end) %s | tkunzip.exe(whole run) %s | ratio %s | Wine start %s | main program's start %s\n",
            label.c_str(), Figures(setup, "%.3f").c_str(), Figures(whole, "%.3f").c_str(), Figures(ratio, "%.2f").c_str(),
            Figures(start, "%.3f").c_str(), Figures(handOff, "%.3f").c_str());
    fclose(out);
    return 0;
}
