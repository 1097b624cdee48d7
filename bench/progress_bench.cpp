/* The cost of each step of a progress report under Wine, on the real progress dialog: the sends
   of UM_PROGRESS and UM_SHOWNAME, a meter set that paints and one that does not, and the ways of
   looking at or draining an empty queue; and what a real run does: reports whose positions move
   as the reads do, the meter repainting at each percent, and small entries each with a new name
   (the name line paced). Each measure runs in alternating rounds with the others;
   it prints microseconds per call as the median with the range over the rounds. Win32 only; the
   benchmark runs it inside a Wine virtual desktop.
     progress_bench [OUTPUT]     (the figures go to OUTPUT, or to stdout) */
#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <vector>

#include "common/window_messages.h"
#include "progress/meter.h"
#include "progress/progress_dlg.h"
#include "res/dialog.h"
#include "setup/run.h"
#include "setup/setup_state.h"
#include "unzip/platform.h"

namespace {

// Odd, so that the middle element after sorting is a true median: with 9 rounds it is index 4,
// with four figures on either side.
const int rounds = 9;
const int callsPerRound = 4000;

HWND dialog;
HWND meter;
// Shared by the measures that need a changing argument; only its lowest bit is used, so successive
// calls alternate between two values and wrapping does no harm.
unsigned step;

// A real run's reports: one after each 28,672-byte read, its position in 10,240-byte units, over
// a range that one round of calls crosses from 0 to 100 % (a 115 MB archive), so that the meter
// repaints about a hundred times a round, as in a whole run.
const unsigned readBytes = 28672;
unsigned readsDone;
unsigned RealPosition()
{
    unsigned inRound = readsDone++ % callsPerRound;
    if (inRound == 0)
        SendMessageA(meter, MM_SETRANGE, callsPerRound * readBytes / METER_UNIT_BYTES, 0);
    return (unsigned)((unsigned long long)inRound * readBytes / METER_UNIT_BYTES);
}

struct Measure {
    const char *name;
    void (*call)();
    std::vector<double> microseconds;
};

// Empties this thread's queue for all its windows. Dispatching matters for WM_PAINT, which
// PM_REMOVE does not take off the queue while the window still has an update region: the loop ends
// only once the painting is done.
void DrainAll()
{
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

Measure measures[] = {
    {"SetWindowLongA of a meter slot, the same value", [] { SetWindowLongA(meter, 4, 500); }, {}},
    {"SetWindowLongA of a meter slot, a new value", [] { SetWindowLongA(meter, 4, 500 + (++step & 1)); }, {}},
    {"GetWindowLongA of a meter slot", [] { GetWindowLongA(meter, 4); }, {}},
    {"SendMessage to the dialog, a message it does not handle", [] { SendMessageA(dialog, WM_USER + 77, 0, 0); }, {}},
    {"GetClientRect of the meter", [] { RECT r; GetClientRect(meter, &r); }, {}},
    {"SendMessage to the meter, MM_SETPOS with its position", [] { SendMessageA(meter, MM_SETPOS, 500, 0); }, {}},
    {"SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0)", [] { SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0); }, {}},
    {"SendDlgItemMessageA(dialog, ID_METER, MM_SETPOS, its position)", [] { SendDlgItemMessageA(dialog, ID_METER, MM_SETPOS, 500, 0); }, {}},
    {"UM_PROGRESS, the same position, first", [] { SendMessageA(dialog, UM_PROGRESS, 500, 0); }, {}},
    {"SendMessage to the meter, MM_GETPOS", [] { SendMessageA(meter, MM_GETPOS, 0, 0); }, {}},
    {"PeekMessage PM_REMOVE on an empty queue (the old drain)",
     [] {
         MSG message;
         while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE))
             DispatchMessageA(&message);
     }, {}},
    {"PeekMessage PM_NOREMOVE on an empty queue", [] { MSG m; PeekMessageA(&m, NULL, 0, 0, PM_NOREMOVE); }, {}},
    {"GetQueueStatus(QS_ALLINPUT)", [] { GetQueueStatus(QS_ALLINPUT); }, {}},
    {"PumpMessages, nothing waiting", [] { PumpMessages(); }, {}},
    {"UM_PROGRESS, the same position (meter: no paint)",
     [] { SendMessageA(dialog, UM_PROGRESS, 500, 0); }, {}},
    {"UM_PROGRESS, the percentage moves (meter: one paint)",
     [] { SendMessageA(dialog, UM_PROGRESS, 500 + 10 * (++step & 1), 0); }, {}},
    {"UM_SHOWNAME, the same name",
     [] { SendMessageA(dialog, UM_SHOWNAME, 0, (LPARAM) "readme.txt"); }, {}},
    {"UM_SHOWNAME, a new name each time (and its paint in the drain)",
     [] {
         SendMessageA(dialog, UM_SHOWNAME, 0, (LPARAM)((++step & 1) ? "readme.txt" : "license.txt"));
         PumpMessages();
     }, {}},
    {"engine's report: PlatformSendProgress + PlatformPumpMessages, same position",
     [] {
         PlatformSendProgress(dialog, 500);
         PlatformPumpMessages();
     }, {}},
    {"a real run's report: the position of the next read, the meter's repaint at each percent, paced drain",
     [] {
         PlatformSendProgress(dialog, RealPosition());
         PlatformPumpMessages();
     }, {}},
    {"a real run's small entry: a new name, its forced report, one read's report",
     [] {
         char name[16];
         wsprintfA(name, "F%05u.TXT", ++step % 100000);
         PlatformShowName(dialog, name);
         unsigned position = RealPosition();
         PlatformSendProgress(dialog, position);
         PlatformPumpMessages();
         PlatformSendProgress(dialog, position);
         PlatformPumpMessages();
     }, {}},
    {"engine's entry: PlatformShowName + report, same name and position",
     [] {
         PlatformShowName(dialog, "readme.txt");
         PlatformSendProgress(dialog, 500);
         PlatformPumpMessages();
     }, {}},
};

double Now()
{
    static LARGE_INTEGER frequency;
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // The cast comes before the division, which would otherwise drop the fraction: 15,000,000
    // ticks at 10,000,000 a second give 1.5, not 1.
    return (double)now.QuadPart / frequency.QuadPart;
}

}  // namespace

int main(int argc, char **argv)
{
    FILE *out = argc > 1 ? fopen(argv[1], "w") : stdout;
    if (!out)
        return 1;
    HINSTANCE instance = GetModuleHandleA(NULL);
    ResetSetupState();
    StartSetupProgram(instance);
    RegisterMeterClass(instance);
    dialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_PROGRESS), NULL, ProgressDlgProc, 0);
    if (!dialog) {
        fprintf(out, "cannot create the progress dialog\n");
        return 1;
    }
    setupState.progressDialog = dialog;
    PlatformSetQueue(&progressQueue);  // the engine's drain, as SETUP.EXE's run installs it
    meter = GetDlgItem(dialog, ID_METER);
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
    SendMessageA(meter, MM_SETRANGE, 1000, 0);
    DrainAll();

    for (int round = 0; round < rounds; round++)
        for (Measure &m : measures) {
            SendMessageA(meter, MM_SETRANGE, 1000, 0);  // the real run's measures set their own
            SendMessageA(meter, MM_SETPOS, 500, 0);
            DrainAll();
            double t0 = Now();
            for (int i = 0; i < callsPerRound; i++)
                m.call();
            m.microseconds.push_back((Now() - t0) * 1e6 / callsPerRound);
            DrainAll();
        }

    fprintf(out, "%-78s %s\n", "step (microseconds a call, median and range)", "");
    for (Measure &m : measures) {
        std::vector<double> v = m.microseconds;
        std::sort(v.begin(), v.end());
        fprintf(out, "  %-76s %7.2f  (%.2f-%.2f)\n", m.name, v[v.size() / 2], v.front(), v.back());
    }
    DestroyWindow(dialog);
    if (out != stdout)
        fclose(out);
    return 0;
}
