// What the whole runs of SETUP.EXE share: a medium laid out by tkmedium from a test product, and
// the record of the main program stand-in that a finished run starts, and the log of /LOG.
#ifndef TK_TESTS_RUN_MEDIUM_H
#define TK_TESTS_RUN_MEDIUM_H

#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/product.h"
#include "res/dialog.h"
#include "tests/support/helper_process.h"
#include "tests/support/medium_maker.h"
#include "tests/support/setup_process.h"
#include "tests/support/temp_dir.h"

inline std::string TestData(const char *name)
{
    return std::string(TK_TESTDATA_WIN) + name;
}

// A medium laid out by tkmedium from one of the test products (tests/data/make_setup_products.sh)
// in a folder of the test's own (in the temporary folder, or in under when given); medium.Path()
// is where SETUP.EXE starts.
struct Medium {
    TempDir folder;
    std::string path;
    explicit Medium(const char *product, const char *options = "", const std::string &under = "") : folder(under)
    {
        path = folder / "medium\\";
        std::string output;
        EXPECT_EQ(RunTkmedium(options, TestData(product), TestData("companions"), folder / "medium", output), 0)
            << output;
    }
    const std::string &Path() const { return path; }
    std::string Archive() const { return path + ARCHIVE_FILE_NAME; }
};

// The closing message of a run that did not install.
const char kClosing1006[] =
    "The software has not been successfully installed.\nYou must run Setup again before using the software.";

// Waits for the install-folder dialog of the run, types the folder into its field (unless it is
// empty) and presses OK; the dialog (no window, and a failure, when none came).
inline SeenWindow AcceptFolder(SetupProcess &setup, const std::string &folder)
{
    SeenWindow dialog = setup.NextWindow();
    if (!dialog.window || !GetDlgItem(dialog.window, ID_DESTPATH)) {
        ADD_FAILURE() << "no install-folder dialog: " << dialog.text;
        return SeenWindow();
    }
    if (!folder.empty())
        SendMessageA(GetDlgItem(dialog.window, ID_DESTPATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    setup.Press(dialog.window, IDOK);
    return dialog;
}

// Waits for the install-folder dialog of the run and presses Cancel.
inline void CancelFolderDialog(SetupProcess &setup)
{
    SeenWindow dialog = setup.NextWindow();
    ASSERT_NE(dialog.window, nullptr) << "no install-folder dialog";
    ASSERT_NE(GetDlgItem(dialog.window, ID_DESTPATH), nullptr) << "expected the install-folder dialog: " << dialog.text;
    EXPECT_EQ(dialog.caption, "Tarvik Setup");
    setup.Press(dialog.window, IDCANCEL);
}

// Waits for the next message box of the run (passing over dialogs) and checks that it shows the
// text and caption, has the owner and OK alone; the box, still open (no window, and a failure,
// when none came).
inline SeenWindow NextOkBox(SetupProcess &setup, const std::string &text, const std::string &caption, HWND owner)
{
    SeenWindow box = setup.NextMessageBox();
    if (!box.isMessageBox) {
        ADD_FAILURE() << "no message box \"" << text << "\"";
        return SeenWindow();
    }
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, caption);
    EXPECT_EQ(box.owner, owner) << "the owner of \"" << text << "\"";
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    return box;
}

// Waits for the closing 1006 of a run that did not install and checks it; the box, still open.
inline SeenWindow NextClosing1006(SetupProcess &setup)
{
    return NextOkBox(setup, kClosing1006, "Tarvik Setup", nullptr);
}

// Waits for the closing 1006, checks it and presses its OK.
inline void ExpectClosing1006(SetupProcess &setup)
{
    SeenWindow box = NextClosing1006(setup);
    if (box.window)
        setup.Press(box.window, IDOK);
}

// The windows up to the next message box; the progress dialog among them is kept. A box that
// appears within one look of the progress dialog lies above it and is found first, so once the box
// is there the progress dialog is looked for by its meter, not by its turn.
inline SeenWindow NextBoxAfterProgress(SetupProcess &setup, HWND *progress)
{
    for (;;) {
        SeenWindow seen = setup.NextWindow();
        if (seen.isMessageBox && !*progress) {
            WindowQuery query;
            query.processId = setup.ProcessId();
            query.withControl = ID_METER;
            *progress = FindTopWindow(query);
        }
        if (!seen.window || seen.isMessageBox)
            return seen;
        if (GetDlgItem(seen.window, ID_METER))
            *progress = seen.window;
    }
}

// The stored main program of a medium laid out with -0 damaged: its first data byte changed, its
// CRC kept, so the engine reports "Bad CRC ada78020 (should be ab867dbb)" for it.
inline void DamageMainProgram(const Medium &medium)
{
    std::string archive = ReadFileBytes(medium.Archive());
    size_t name = archive.find(MAIN_PROGRAM_STORED);
    ASSERT_NE(name, std::string::npos);
    archive[name + lstrlenA(MAIN_PROGRAM_STORED)] = 'X';
    ASSERT_TRUE(WriteFileBytes(medium.Archive(), archive));
}

// A copy of the main program stand-in that runs for the life of the object (its window of the
// main program's class open), as a running product is met by a run.
struct RunningMainProgram {
    HelperProcess process;
    bool started = false;
    RunningMainProgram()
    {
        SetEnvironmentVariableA("TK_STANDIN_SECONDS", "60");
        started = process.Start(BesideTests("standin_main.exe"), "", MAIN_WINDOW_CLASS);
        SetEnvironmentVariableA("TK_STANDIN_SECONDS", "0");
        EXPECT_TRUE(started) << "the main program stand-in did not start";
    }
};

// The main program stand-in's record file and life time, given to SETUP.EXE (and through it to the
// started main program) by the environment; at the end no stand-in window is left.
struct MainProgramRecord {
    TempDir folder;
    std::string path = folder / "main-program.txt";
    MainProgramRecord()
    {
        SetEnvironmentVariableA("TK_STANDIN_RECORD", path.c_str());
        SetEnvironmentVariableA("TK_STANDIN_SECONDS", "0");
    }
    ~MainProgramRecord()
    {
        DWORD start = GetTickCount();
        while (FindWindowA(MAIN_WINDOW_CLASS, nullptr) && GetTickCount() - start < 10000)
            Sleep(20);
        EXPECT_EQ(FindWindowA(MAIN_WINDOW_CLASS, nullptr), nullptr) << "a main program stand-in was left running";
        SetEnvironmentVariableA("TK_STANDIN_RECORD", nullptr);
        SetEnvironmentVariableA("TK_STANDIN_SECONDS", nullptr);
    }
    std::string Wait() const { return WaitForStandinRecord(path); }
};

// Whether one of the lines begins with start.
inline bool HasLine(const std::vector<std::string> &lines, const std::string &start)
{
    for (const std::string &line : lines)
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

// Whether a log line begins with the local time "hh:mm:ss.mmm " (a time of day that can be).
inline bool HasLogTime(const std::string &line)
{
    static const char pattern[] = "00:00:00.000 ";
    if (line.size() < 13)
        return false;
    for (int i = 0; i < 13; ++i)
        if (pattern[i] == '0' ? !isdigit(static_cast<unsigned char>(line[i])) : line[i] != pattern[i])
            return false;
    return atoi(line.c_str()) < 24 && atoi(line.c_str() + 3) < 60 && atoi(line.c_str() + 6) < 60;
}

// The log's lines after their time; each must begin with the time and end in CR LF. Read beside the run, which keeps the log open for writing.
inline std::vector<std::string> LogLines(const std::string &path)
{
    EXPECT_TRUE(Exists(path)) << "no log " << path;
    std::string bytes = ReadFileBytes(path);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::string line = bytes.substr(start, end - start);
        EXPECT_TRUE(HasLogTime(line)) << "no local time hh:mm:ss.mmm before: " << line;
        lines.push_back(HasLogTime(line) ? line.substr(13) : line);
    }
    EXPECT_EQ(start, bytes.size()) << "the log ends in a partial line";
    return lines;
}

// A log line says the text: it is the text, or ends in it after a prefix that ends in a space (a
// time, say), so that what is asserted is the line's content.
inline bool SaysLine(const std::string &line, const std::string &text)
{
    if (line.size() < text.size() || line.compare(line.size() - text.size(), text.size(), text) != 0)
        return false;
    return line.size() == text.size() || line[line.size() - text.size() - 1] == ' ';
}

// The lines appear in this order, maybe with others in between.
inline void ExpectInOrder(const std::vector<std::string> &lines, const std::vector<std::string> &expected)
{
    size_t next = 0;
    for (const std::string &line : lines)
        if (next < expected.size() && SaysLine(line, expected[next]))
            ++next;
    EXPECT_EQ(next, expected.size()) << "missing or out of order: " << (next < expected.size() ? expected[next] : "");
}

#endif
