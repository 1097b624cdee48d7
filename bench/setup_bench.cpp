/* The whole installation by SETUP.EXE beside tkunzip.exe on the same archive, under Wine in the
   virtual desktop where the benchmark starts this program. Each round runs, for every medium in
   turn (the first one turning each round), both programs in alternating order: SETUP.EXE is
   started, its install-folder dialog is given the folder and OK is pressed as soon as the dialog
   is there (as the tests' driver does), and the time runs from OK to the end of the process, the
   start of the main program by the hand-off included; tkunzip.exe -d is timed from its start to
   its end, its own start included. A medium given as over=LABEL|MEDIUM is an over-install row
   instead: SETUP.EXE into a folder that holds a complete earlier installation of the same medium
   (made just before, untimed, by the same driven run) against SETUP.EXE into an empty folder, in
   alternating order. Then a whole run of tkunzip.exe on a one-entry archive (Wine's start and end
   of a program that does what a run does) and the start of the main program as the hand-off makes
   it (WinExec of the stand-in, which returns once it is ready for input). The outputs are removed
   after each run, untimed. Writes one line per run to OUTPUT:
     ROUND LABEL PROGRAM SECONDS          (PROGRAM: setup, tkunzip, over, fresh, start, main)
   A SETUP.EXE run with /LOG=FILE among its SWITCHES also gives its stages, from the times that
   start the log's lines (the log is emptied before the run) and this program's clock of the same
   kind (GetLocalTime) at OK and at the end of the process:
     ROUND LABEL ok-to-extract SECONDS    OK to the log's "Extracting" line (the extraction's start)
     ROUND LABEL extraction SECONDS       to "Copying the companion files"
     ROUND LABEL companions SECONDS       to the last "File written" line (the seventh companion)
     ROUND LABEL hand-off SECONDS         from there to the end of the process (the commit, the
                                          dialog's end, the main program's start, the exit)
     ROUND LABEL main-start SECONDS       the part of it from the "Starting" line to the end
   With ROUNDS 0 each program runs once and the lines give its Windows process id in hex in place
   of the seconds, for counting its Wine server requests; each SETUP.EXE run of that pass is also
   watched for its memory (GetProcessMemoryInfo on the process handle, every 5 ms while it runs),
   one more line per run:
     0 LABEL PROGRAM-memory PRIVATE PEAKWORKINGSET   (the largest PrivateUsage seen, and the
                                          last PeakWorkingSetSize read; bytes)
     setup_bench OUTPUT ROUNDS TKUNZIP DESTROOT MAINPROGRAM ONEENTRY [over=]LABEL|MEDIUM[|SWITCHES]...
   Each MEDIUM is a complete medium (SETUP.EXE, setup.tk delivering MAINPROGRAM as tarvik32.ex_,
   the companion files); SWITCHES go on SETUP.EXE's command line. TK_STANDIN_SECONDS=0 in the
   environment makes the stand-in end at once. Win32 only. */
#include <windows.h>
#include <psapi.h>

#include <stdio.h>
#include <string.h>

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

// The memory of a watched process: the largest PrivateUsage seen while it ran, and the peak
// working set as last read. Wine's server reads both from the process's /proc status while it
// lives, and gives as PeakPagefileUsage only the current value, hence the sampling; under Wine 8.0
// the PrivateUsage of another process reads 0 (bench/proc_memory.py reads /proc itself).
struct Memory {
    SIZE_T privatePeak = 0, workingSetPeak = 0;
    void Sample(HANDLE process)
    {
        PROCESS_MEMORY_COUNTERS_EX counters = {};
        counters.cb = sizeof counters;
        if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&counters), sizeof counters))
            return;
        if (counters.PrivateUsage > privatePeak)
            privatePeak = counters.PrivateUsage;
        if (counters.PeakWorkingSetSize > workingSetPeak)
            workingSetPeak = counters.PeakWorkingSetSize;
    }
};

// Waits for the end of a started program; its exit code, or -1 after five minutes (then ended).
// With memory, the process is sampled every 5 ms until it ends.
long Finish(PROCESS_INFORMATION *process, Memory *memory = nullptr)
{
    DWORD code = (DWORD)-1;
    DWORD waited = WAIT_TIMEOUT;
    if (memory) {
        double started = Now();
        for (memory->Sample(process->hProcess); waited == WAIT_TIMEOUT && Now() - started < 300;) {
            waited = WaitForSingleObject(process->hProcess, 5);
            if (waited == WAIT_TIMEOUT)
                memory->Sample(process->hProcess);
        }
    } else {
        waited = WaitForSingleObject(process->hProcess, 300000);
    }
    if (waited != WAIT_OBJECT_0)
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

// The local time of day in milliseconds, the clock that starts the lines of SETUP.EXE's log.
long LocalMilliseconds()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return ((now.wHour * 60L + now.wMinute) * 60 + now.wSecond) * 1000 + now.wMilliseconds;
}

// The file named by /LOG= among a run's switches (up to the next space); empty without one.
std::string LogFileOf(const std::string &switches)
{
    size_t at = switches.find("/LOG=");
    if (at == std::string::npos)
        return "";
    size_t start = at + 5, end = switches.find(' ', start);
    return switches.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The stages of one logged run, in seconds; negative when the log lacks one of its lines.
struct Stages {
    double okToExtract = -1, extraction = -1, companions = -1, handOff = -1, mainStart = -1;
};

// Reads the stages from the log of one run ("hh:mm:ss.mmm TEXT" lines), given this program's
// clock at OK and at the end of the process. A time before OK is one past midnight.
Stages ReadStages(const std::string &log, long ok, long end)
{
    Stages stages;
    FILE *file = fopen(log.c_str(), "rb");
    if (!file)
        return stages;
    const long day = 24L * 3600 * 1000;
    long extracting = -1, copying = -1, lastWritten = -1, starting = -1;
    char line[2048];
    while (fgets(line, sizeof line, file)) {
        unsigned h, m, sec, ms;
        int used = 0;
        if (sscanf(line, "%2u:%2u:%2u.%3u %n", &h, &m, &sec, &ms, &used) != 4 || !used)
            continue;
        long t = ((h * 60L + m) * 60 + sec) * 1000 + ms;
        if (t < ok)
            t += day;
        const char *text = line + used;
        if (strncmp(text, "Extracting ", 11) == 0)
            extracting = t;
        else if (strncmp(text, "Copying the companion files", 27) == 0)
            copying = t;
        else if (strncmp(text, "File written: ", 14) == 0 && copying >= 0)
            lastWritten = t;
        else if (strncmp(text, "Starting ", 9) == 0 && starting < 0)
            starting = t;
    }
    fclose(file);
    if (end < ok)
        end += day;
    if (extracting < 0 || copying < 0 || lastWritten < 0 || starting < 0)
        return stages;
    stages.okToExtract = (extracting - ok) / 1000.0;
    stages.extraction = (copying - extracting) / 1000.0;
    stages.companions = (lastWritten - copying) / 1000.0;
    stages.handOff = (end - lastWritten) / 1000.0;
    stages.mainStart = (end - starting) / 1000.0;
    return stages;
}

// Waits until no window of the main program is left (the stand-in the hand-off started ends at
// once), so that the next run does not find it running; at most ten seconds.
void WaitForMainProgramsEnd()
{
    for (double waited = Now(); FindWindowA(MAIN_WINDOW_CLASS, nullptr) && Now() - waited < 10;)
        Sleep(5);
}

// What one installation gives beside its seconds: its memory when watched, its stages when logged.
struct SetupRun : Run {
    Memory memory;
    Stages stages;
};

// One installation: seconds from OK to the end of SETUP.EXE.
SetupRun RunSetup(const std::string &medium, const std::string &switches, const std::string &dest, bool watch)
{
    SetupRun run;
    run.seconds = -1;
    run.processId = 0;
    std::string log = LogFileOf(switches);
    if (!log.empty())
        DeleteFileA(log.c_str());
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
    long okAt = LocalMilliseconds();
    double t0 = Now();
    PressButton(dialog, IDOK);
    long code = Finish(&process, watch ? &run.memory : nullptr);
    double t = Now() - t0;
    long endAt = LocalMilliseconds();
    run.seconds = code == 0 ? t : -1;
    if (!log.empty() && code == 0)
        run.stages = ReadStages(log, okAt, endAt);
    WaitForMainProgramsEnd();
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
    WaitForMainProgramsEnd();
    Run run = {started >= 32 ? t : -1, 0};
    return run;
}

struct Medium {
    std::string label, folder, switches;
    bool over;  // an over-install row: SETUP.EXE over an earlier installation against a fresh one
};

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 8) {
        fprintf(stderr, "usage: setup_bench OUTPUT ROUNDS TKUNZIP DESTROOT MAINPROGRAM ONEENTRY [over=]LABEL|MEDIUM[|SWITCHES]...\n");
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
        bool over = argument.compare(0, 5, "over=") == 0;
        if (over)
            argument.erase(0, 5);
        size_t bar = argument.find('|'), second = argument.find('|', bar + 1);
        if (bar == std::string::npos) {
            fprintf(stderr, "setup_bench: %s is not [over=]LABEL|MEDIUM[|SWITCHES]\n", argv[i]);
            return 2;
        }
        Medium m = {argument.substr(0, bar), argument.substr(bar + 1, second == std::string::npos ? std::string::npos : second - bar - 1),
                    second == std::string::npos ? "" : argument.substr(second + 1), over};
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
    // A SETUP.EXE run: its line, its memory line in counting mode, its stages when it was logged.
    auto recordSetup = [&](int round, const std::string &label, const char *program, const SetupRun &run) {
        bool ok = record(round, label, program, run);
        if (counting) {
            fprintf(out, "%d %s %s-memory %lu %lu\n", round, label.c_str(), program,
                    (unsigned long)run.memory.privatePeak, (unsigned long)run.memory.workingSetPeak);
        } else if (run.stages.okToExtract >= 0) {
            const Stages &s = run.stages;
            fprintf(out, "%d %s ok-to-extract %.4f\n%d %s extraction %.4f\n%d %s companions %.4f\n"
                         "%d %s hand-off %.4f\n%d %s main-start %.4f\n",
                    round, label.c_str(), s.okToExtract, round, label.c_str(), s.extraction, round, label.c_str(),
                    s.companions, round, label.c_str(), s.handOff, round, label.c_str(), s.mainStart);
        }
        fflush(out);
        return ok;
    };
    bool ok = true;
    for (int round = 0; round < (counting ? 1 : rounds) && ok; round++) {
        for (size_t k = 0; k < media.size() && ok; k++) {
            const Medium &m = media[(k + round) % media.size()];
            for (int turn = 0; turn < 2 && ok; turn++) {
                bool first = (turn == 0) == ((round + k) % 2 == 0);
                if (m.over && first) {
                    // The earlier installation, untimed, then the timed run over it.
                    SetupRun earlier = RunSetup(m.folder, m.switches, setupDest, false);
                    ok = earlier.seconds >= 0;
                    if (ok)
                        ok = recordSetup(round, m.label, "over", RunSetup(m.folder, m.switches, setupDest, counting));
                    RemoveTree(setupDest);
                } else if (m.over) {
                    ok = recordSetup(round, m.label, "fresh", RunSetup(m.folder, m.switches, setupDest, counting));
                    RemoveTree(setupDest);
                } else if (first) {
                    ok = recordSetup(round, m.label, "setup", RunSetup(m.folder, m.switches, setupDest, counting));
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
