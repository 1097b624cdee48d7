// The shell-extension step's fixture: the dialog run, the text sampler, times, switch and clock.
#include "tests/shellext/prepare_fixture.h"

#include <gtest/gtest.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/product.h"
#include "installdir/installdir_dlg.h"
#include "progress/companion.h"
#include "res/dialog.h"
#include "setup/setup_state.h"
#include "setup/trace.h"
#include "tests/shellext/stub_fixtures.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/helper_process.h"
#include "tests/support/host_program.h"
#include "tests/support/msgbox_recorder.h"
#include "tests/support/registry_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

namespace {
struct Sampler {
    HWND dialog = nullptr;
    // Tick count just before the click on OK; sample times and StepElapsed count from it.
    DWORD okAt = 0;
    std::string info, prompt;
    StepRun *run = nullptr;
    // Borrowed from the caller of RunShellExtensionStep, not owned.
    const std::function<void(DWORD)> *during = nullptr;
};
Sampler *sampler;
std::vector<std::string> *traceSink;
const std::function<void(const std::string &)> *traceAction;

void RecordTrace(const char *line)
{
    if (traceSink)
        traceSink->push_back(line);
    if (traceAction && *traceAction)
        (*traceAction)(line);
}

// Runs when the thread dispatches timer messages during the step, so a text that comes and goes
// between two of them leaves no sample.
void CALLBACK SampleTexts(HWND, UINT, UINT_PTR, DWORD)
{
    // The step may destroy the dialog while the timer is still running.
    if (!sampler || !IsWindow(sampler->dialog))
        return;
    DWORD at = GetTickCount() - sampler->okAt;
    std::string info = ItemText(sampler->dialog, ID_INFOTEXT);
    std::string prompt = ItemText(sampler->dialog, ID_PROMPTTEXT);
    if (info != sampler->info || prompt != sampler->prompt) {
        sampler->info = info;
        sampler->prompt = prompt;
        TextSample sample;
        sample.at = at;
        sample.info = info;
        sample.prompt = prompt;
        sampler->run->samples.push_back(sample);
    }
    // Called at every tick, not just when a text has changed; an empty function is passed over.
    if (sampler->during && *sampler->during)
        (*sampler->during)(at);
}
}  // namespace

// Real milliseconds since OK, even under a FastClock, and 0 when no click is being sampled.
DWORD StepElapsed()
{
    return sampler ? GetTickCount() - sampler->okAt : 0;
}

StepRun RunShellExtensionStep(const std::string &folder, const std::function<void(DWORD)> &during,
                              const std::function<void(const std::string &)> &onTrace)
{
    StepRun run;
    char savedDir[MAX_PATH];
    GetCurrentDirectoryA(sizeof savedDir, savedDir);
    setupState.setupFileTime = SetupTime();
    // The acceptance that runs before the step wants a complete medium beside the setup program:
    // setup.tk and the companion files with the setup's time.
    TempDir medium;
    lstrcpyA(setupState.sourceDir, medium.Path().c_str());
    WriteFileBytes(medium / "setup.tk", StoredZip({{"tarvik32.ex_", "the main program"}}, 0, false, true));
    for (const CompanionFile *row = CompanionFiles; row->name; ++row) {
        WriteFileBytes(medium / row->name, "companion");
        SetWriteTime(medium / row->name, SetupTime());
    }
    traceSink = &run.traces;
    traceAction = &onTrace;
    SetTraceHook(RecordTrace);
    Sampler state;
    state.run = &run;
    state.during = &during;
    run.result = RunModalDialog(IDD_INSTALLTO, InstallDirDlgProc, [&](HWND dialog) {
        run.dialog = dialog;
        state.dialog = dialog;
        state.info = ItemText(dialog, ID_INFOTEXT);
        state.prompt = ItemText(dialog, ID_PROMPTTEXT);
        SetItemText(dialog, ID_DESTPATH, folder);
        sampler = &state;
        UINT_PTR timer = SetTimer(nullptr, 0, 25, SampleTexts);
        state.okAt = GetTickCount();
        ClickButton(dialog, IDOK);
        run.elapsedMs = GetTickCount() - state.okAt;
        KillTimer(nullptr, timer);
        sampler = nullptr;
    }, nullptr, 0, 40000);
    SetTraceHook(nullptr);
    traceSink = nullptr;
    traceAction = nullptr;
    SetCurrentDirectoryA(savedDir);
    return run;
}

// Matches a whole line exactly, wherever it stands in the trace; order is not checked.
bool Traced(const StepRun &run, const std::string &line)
{
    for (const std::string &l : run.traces)
        if (l == line)
            return true;
    return false;
}

std::string Payload()
{
    return ReadFileBytes(StubFixture("payload"));
}

std::string LoadedChain(UINT id)
{
    return LoadMessage(id);
}

FILETIME SetupTime()
{
    return UtcTime(2003, 4, 5, 6, 7, 8);
}

FILETIME OldTime()
{
    return UtcTime(1999, 1, 2, 3, 4, 6);
}

std::string ReadSwitch()
{
    std::string bytes;
    DWORD type = 0;
    if (!ReadRegistryValue(HKEY_CURRENT_USER, SHELL_EXTENSION_KEY, SHELL_EXTENSION_SWITCH, &bytes, &type)
        || type != REG_SZ)
        return "<none>";
    return bytes;
}

SavedSwitch::SavedSwitch() : saved(HKEY_CURRENT_USER, SHELL_EXTENSION_KEY, SHELL_EXTENSION_SWITCH) {}

namespace {
DWORD fastBase;
DWORD WINAPI FastTicks()
{
    // Runs twenty times as fast from the base on: with base 1000 and a real count of 1050 it gives
    // 2000.
    return fastBase + (GetTickCount() - fastBase) * 20;
}
}  // namespace

FastClock::FastClock()
{
    // FastTicks reads the base, so it must be set before the source is installed.
    fastBase = GetTickCount();
    SetTickSource(FastTicks);
}

FastClock::~FastClock()
{
    SetTickSource(nullptr);
}

std::string HelperExe()
{
    return BesideTests("holdfile.exe");
}

std::string FsConditionFolder()
{
    char unixPath[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("TK_FS_FOLDER", unixPath, sizeof unixPath);
    if (length == 0 || length >= sizeof unixPath)
        return "";
    std::string path = WindowsPathOf(unixPath);
    if (path.empty())
        return "";
    if (path.back() != '\\')
        path += '\\';
    return path;
}
