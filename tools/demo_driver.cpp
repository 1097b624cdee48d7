// demo_driver: runs SETUP.EXE as a user accepting every default would, for the demo.
//   demo_driver SETUP_EXE SHOTS_FOLDER
// It waits for each screen of the run instead of sleeping (a first run on a new prefix takes
// seconds to show anything), saves a screenshot of each as it appears (the install-folder dialog,
// the progress dialog at work, the main program started), presses OK, waits for the run to end,
// and prints where the product went and the command line the main program received (the file
// named by TK_STANDIN_RECORD, which the stand-in main program appends to). Any other ending is a
// clear line on stderr and a non-zero exit: 2 for a failed run, 3 when the setup ended well but
// never started the main program.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/product.h"
#include "common/window_messages.h"
#include "res/dialog.h"
#include "tests/support/setup_driver.h"

namespace {
const DWORD FIRST_SCREEN_MS = 120000;  // the first run on a new prefix may spend a while starting
const DWORD SCREEN_MS = 60000;
const DWORD POLL_MS = 20;
const int EXIT_RUN_FAILED = 2, EXIT_NO_MAIN_PROGRAM = 3, EXIT_USAGE = 64;

PROCESS_INFORMATION setup;
std::string shotsFolder;
int shotNumber;

bool SetupRunning()
{
    return WaitForSingleObject(setup.hProcess, 0) == WAIT_TIMEOUT;
}

DWORD SetupExitCode()
{
    DWORD code = 0;
    GetExitCodeProcess(setup.hProcess, &code);
    return code;
}

HWND FindShown(DWORD processId, const char *className, int withControl, bool visibleOnly = true)
{
    WindowQuery query;
    query.processId = processId;
    query.className = className;
    query.withControl = withControl;
    query.visibleOnly = visibleOnly;
    return FindTopWindow(query);
}

// A message box of the setup.
HWND FindMessageBox()
{
    HWND found = FindShown(setup.dwProcessId, "#32770", 0xFFFF);
    return found && IsSetupMessageBox(found) ? found : nullptr;
}

// Saves the whole (virtual) screen as SHOTS_FOLDER\N-name.bmp.
void Screenshot(const char *name)
{
    HDC screen = GetDC(nullptr);
    int width = GetDeviceCaps(screen, HORZRES), height = GetDeviceCaps(screen, VERTRES);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file stores it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    GdiFlush();
    DWORD rowBytes = ((width * 3) + 3) & ~3u, imageBytes = rowBytes * height;
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%s\\%d-%s.bmp", shotsFolder.c_str(), ++shotNumber, name);
    if (FILE *file = fopen(path, "wb")) {
        BITMAPFILEHEADER header = {};
        header.bfType = 0x4D42;  // "BM"
        header.bfOffBits = sizeof header + sizeof info.bmiHeader;
        header.bfSize = header.bfOffBits + imageBytes;
        fwrite(&header, sizeof header, 1, file);
        fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, file);
        fwrite(bits, 1, imageBytes, file);
        fclose(file);
        printf("screenshot: %s\n", path);
    }
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
}

// Lets a window that has just appeared paint itself: it has answered a message once it is idle.
void LetPaint(HWND window)
{
    DWORD_PTR ignored;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
}

[[noreturn]] void Fail(int code, const std::string &why)
{
    fflush(stdout);
    fprintf(stderr, "demo_driver: %s\n", why.c_str());
    if (SetupRunning()) {
        TerminateProcess(setup.hProcess, 1);
        WaitForSingleObject(setup.hProcess, 5000);
    }
    exit(code);
}

// Waits for what the predicate finds; a message box of the setup or its end first is a failure.
template <typename Find> HWND WaitFor(const char *what, DWORD timeoutMs, Find find)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (HWND found = find())
            return found;
        if (HWND box = FindMessageBox()) {
            LetPaint(box);
            Screenshot("message");
            Fail(EXIT_RUN_FAILED, std::string("SETUP.EXE showed a message while the demo waited for ") + what +
                                      ": \"" + ControlText(GetDlgItem(box, 0xFFFF)) + "\"");
        }
        if (!SetupRunning())
            return find();  // it may have come just before the end
        if (GetTickCount() - start >= timeoutMs)
            Fail(EXIT_RUN_FAILED, std::string(what) + " did not appear within " +
                                      std::to_string(timeoutMs / 1000) + " s");
        Sleep(POLL_MS);
    }
}

std::string ReadRecord(const char *path)
{
    std::string text;
    if (FILE *file = fopen(path, "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, got);
        fclose(file);
    }
    return text;
}
}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: demo_driver SETUP_EXE SHOTS_FOLDER\n");
        return EXIT_USAGE;
    }
    setvbuf(stdout, nullptr, _IONBF, 0);
    std::string exe = argv[1];
    shotsFolder = argv[2];
    CreateDirectoryA(shotsFolder.c_str(), nullptr);
    std::string folder = exe.substr(0, exe.find_last_of('\\') + 1);
    std::string line = "\"" + exe + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &setup)) {
        fprintf(stderr, "demo_driver: cannot start %s (error %lu)\n", exe.c_str(), GetLastError());
        return EXIT_RUN_FAILED;
    }
    printf("started %s\n", exe.c_str());

    // The dialog counts as shown once its field holds the suggested folder.
    HWND dialog = WaitFor("the install-folder dialog", FIRST_SCREEN_MS, [] {
        HWND found = FindShown(setup.dwProcessId, "#32770", ID_DESTPATH);
        return found && !ControlText(GetDlgItem(found, ID_DESTPATH)).empty() ? found : nullptr;
    });
    if (!dialog)
        Fail(EXIT_RUN_FAILED, "SETUP.EXE ended (exit code " + std::to_string(SetupExitCode()) +
                                  ") before it showed the install-folder dialog");
    LetPaint(dialog);
    std::string installDir = ControlText(GetDlgItem(dialog, ID_DESTPATH));
    Screenshot("install-folder");
    printf("install-folder dialog: accepting \"%s\"\n", installDir.c_str());
    PressButton(dialog, IDOK);

    // The progress dialog at work: naming the file being written, its meter past the start.
    HWND progress = WaitFor("the progress dialog at work", SCREEN_MS, [] {
        HWND found = FindShown(setup.dwProcessId, "#32770", ID_METER);
        DWORD_PTR position = 0, range = 0;
        if (!found || ControlText(GetDlgItem(found, ID_FILENAME)).empty() ||
            !SendMessageTimeoutA(GetDlgItem(found, ID_METER), MM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 2000, &position) ||
            !SendMessageTimeoutA(GetDlgItem(found, ID_METER), MM_GETRANGE, 0, 0, SMTO_ABORTIFHUNG, 2000, &range))
            return static_cast<HWND>(nullptr);
        // A tenth of the way: the meter shows a bar and a percentage that is not 0 %.
        return position > 0 && position * 10 >= range ? found : nullptr;
    });
    if (!progress)
        Fail(EXIT_RUN_FAILED, "SETUP.EXE ended (exit code " + std::to_string(SetupExitCode()) +
                                  ") before its progress dialog showed a file at work");
    LetPaint(progress);
    Screenshot("progress");
    printf("progress dialog: writing %s\n", ControlText(GetDlgItem(progress, ID_FILENAME)).c_str());

    // The main program counts as started once its window exists, shown or not (the stand-in
    // main program never shows its window).
    HWND mainProgram =
        WaitFor("the main program", SCREEN_MS, [] { return FindShown(0, MAIN_WINDOW_CLASS, 0, false); });
    if (mainProgram) {
        LetPaint(mainProgram);
        Screenshot("main-program");
        printf("main program started: a window of class %s%s\n", MAIN_WINDOW_CLASS,
               IsWindowVisible(mainProgram) ? "" : " (not shown on the screen)");
    }
    if (WaitForSingleObject(setup.hProcess, SCREEN_MS) != WAIT_OBJECT_0)
        Fail(EXIT_RUN_FAILED, "SETUP.EXE did not end within " + std::to_string(SCREEN_MS / 1000) + " s");
    DWORD code = SetupExitCode();
    if (code != 0)
        Fail(EXIT_RUN_FAILED, "SETUP.EXE ended with exit code " + std::to_string(code));
    printf("SETUP.EXE ended with exit code 0\n");
    printf("installed into: %s\n", installDir.c_str());
    if (!mainProgram)
        Fail(EXIT_NO_MAIN_PROGRAM, "the setup ended without starting the main program (no window of class " +
                                       std::string(MAIN_WINDOW_CLASS) + " appeared)");

    // The stand-in records its start right after creating its window.
    char recordPath[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("TK_STANDIN_RECORD", recordPath, sizeof recordPath);
    std::string record;
    if (length > 0 && length < sizeof recordPath) {
        for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(POLL_MS))
            if ((record = ReadRecord(recordPath)).find("cwd: ") != std::string::npos)
                break;
    }
    PostMessageA(mainProgram, WM_CLOSE, 0, 0);
    if (record.empty())
        Fail(EXIT_RUN_FAILED, "the main program recorded nothing in TK_STANDIN_RECORD");
    for (size_t at = 0; at < record.size();) {
        size_t end = record.find('\n', at);
        std::string entry = record.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (entry.rfind("cmdline: ", 0) == 0)
            printf("main program's command line: %s\n", entry.c_str() + 9);
        else if (entry.rfind("cwd: ", 0) == 0)
            printf("main program's current folder: %s\n", entry.c_str() + 5);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    CloseHandle(setup.hThread);
    CloseHandle(setup.hProcess);
    return 0;
}
