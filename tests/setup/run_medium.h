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

inline bool Exists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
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

// Waits for the install-folder dialog of the run, types the folder into its field and presses OK;
// the dialog (no window when none came).
inline SeenWindow TypeFolderAndPressOk(SetupProcess &setup, const std::string &folder)
{
    SeenWindow dialog = setup.NextWindow();
    if (dialog.window) {
        SendMessageA(GetDlgItem(dialog.window, ID_DESTPATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
        setup.Press(dialog.window, IDOK);
    }
    return dialog;
}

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
    std::string bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path << ": error " << GetLastError();
    if (file != INVALID_HANDLE_VALUE) {
        char chunk[4096];
        DWORD got;
        while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got)
            bytes.append(chunk, got);
        CloseHandle(file);
    }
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
