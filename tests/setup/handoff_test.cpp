// The hand-off in-process: the main program put in place under its final name, and started as the
// main program stand-in records it (command line after its name, current folder).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "res/string_ids.h"
#include "setup/handoff.h"
#include "setup/setup_state.h"
#include "tests/support/file_holder.h"
#include "tests/support/helper_process.h"
#include "tests/support/msgbox_recorder.h"
#include "tests/support/temp_dir.h"

namespace {
// A window of the test for the progress dialog, the owner of the rename's message.
struct OwnerWindow {
    HWND window = CreateWindowA("STATIC", "progress", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ~OwnerWindow() { DestroyWindow(window); }
};

TEST(Rename, TheExtractedProgramTakesTheFinalNameWithItsOwnTime)
{
    static const struct {
        const char *name;
        bool oldProgram;
    } cases[] = {{"a first installation", false}, {"an old program replaced", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        if (c.oldProgram) {
            ASSERT_TRUE(WriteFileBytes(folder / "TARVIK32.EXE", "old program"));
        }
        ASSERT_TRUE(WriteFileBytes(folder / "TARVIK32.EX_", "new program"));
        ASSERT_TRUE(SetWriteTime(folder / "TARVIK32.EX_", UtcTime(2003, 3, 14, 9, 30, 0)));
        FILETIME extracted = WriteTime(folder / "TARVIK32.EX_");
        EXPECT_EQ(RenameFromUnderscore(folder.Path().c_str(), "TARVIK32.EXE", nullptr), 1);
        EXPECT_EQ(ReadFileBytes(folder / "TARVIK32.EXE"), "new program");
        FILETIME installed = WriteTime(folder / "TARVIK32.EXE");
        EXPECT_EQ(CompareFileTime(&installed, &extracted), 0);
        EXPECT_FALSE(Exists(folder / "TARVIK32.EX_"));
        EXPECT_TRUE(Boxes().Take().empty());
    }
}

// The end is classed by the failure's system error: the old program in use is a file in use
// (1618 in a silent run), a missing extracted program a failure of no other kind.
TEST(Rename, AFailureShows1018NamingTheFinalPathAndRemovesTheExtractedFile)
{
    static const struct {
        const char *name;
        bool extracted;
        bool oldInUse;
        RunEndKind kind;
    } cases[] = {{"the old program in use", true, true, RUN_IN_USE}, {"no extracted program", false, false, RUN_FATAL}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        OwnerWindow progress;
        setupState.progressDialog = progress.window;
        lstrcpyA(setupState.installDirSlash, folder.Path().c_str());  // the folder the rename is in
        if (c.extracted) {
            ASSERT_TRUE(WriteFileBytes(folder / "TARVIK32.EX_", "new program"));
        }
        ASSERT_TRUE(WriteFileBytes(folder / "TARVIK32.EXE", "old program"));
        {
            FileHolder holder(folder / "TARVIK32.EXE");
            if (!c.oldInUse)
                holder.Release();
            Boxes().Answer(IDOK);
            RunEnd end = {0, RUN_INSTALLED};
            EXPECT_EQ(RenameFromUnderscore(folder.Path().c_str(), "TARVIK32.EXE", &end), 0);
            EXPECT_EQ(end.messageId, (unsigned)MSG_CANNOT_OPEN_FOR_WRITING);
            EXPECT_EQ(end.kind, c.kind);
        }
        auto boxes = Boxes().Take();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Cannot open " + folder.Path() + "TARVIK32.EXE for writing");
        EXPECT_EQ(boxes[0].owner, progress.window);
        EXPECT_EQ(boxes[0].caption, "Tarvik Setup");
        EXPECT_EQ(boxes[0].icon, BoxIcon::Error);
        EXPECT_FALSE(Exists(folder / "TARVIK32.EX_"));
        if (c.oldInUse) {
            EXPECT_EQ(ReadFileBytes(folder / "TARVIK32.EXE"), "old program");
        }
    }
}

// The environment of the test process for the stand-ins it starts, put back at the end.
struct SavedVariable {
    std::string name;
    bool had;
    std::string value;
    explicit SavedVariable(const char *variable) : name(variable)
    {
        char buffer[4096];
        DWORD n = GetEnvironmentVariableA(variable, buffer, sizeof buffer);
        had = n > 0 && n < sizeof buffer;
        if (had)
            value = buffer;
    }
    ~SavedVariable() { SetEnvironmentVariableA(name.c_str(), had ? value.c_str() : nullptr); }
};

// An install folder with a space in its path, the main program stand-in in it as TARVIK32.EXE,
// and a copy of the stand-in planted where an unquoted path would be read as a program name.
struct Installation {
    TempDir root;
    TempDir records;
    std::string folder = root / "Tar vik";
    std::string record = records / "record.txt";
    SavedVariable recordVariable{"TK_STANDIN_RECORD"};
    SavedVariable secondsVariable{"TK_STANDIN_SECONDS"};
    SavedVariable pathVariable{"PATH"};
    Installation()
    {
        CreateDirectoryA(folder.c_str(), nullptr);
        EXPECT_TRUE(CopyFileA(BesideTests("standin_main.exe").c_str(), (folder + "\\TARVIK32.EXE").c_str(), FALSE));
        EXPECT_TRUE(CopyFileA(BesideTests("standin_main.exe").c_str(), (root / "Tar.exe").c_str(), FALSE));
        SetEnvironmentVariableA("TK_STANDIN_RECORD", record.c_str());
        SetEnvironmentVariableA("TK_STANDIN_SECONDS", "0");
        lstrcpyA(setupState.installDir, folder.c_str());
        lstrcpyA(setupState.installDirSlash, (folder + "\\").c_str());
    }
};

TEST(Launch, TheMainProgramReceivesTheSwitchesAndStartsInTheInstallFolder)
{
    static const struct {
        const char *name;
        int labelMatch;
        const char *installFile;
        const char *arguments;
    } cases[] = {
        {"a matching label gives R", 1, "D:\\kit\\x.ins", "/installR /f:\"D:\\kit\\x.ins\""},
        {"any other label gives S", 0, "D:\\kit\\x.ins", "/installS /f:\"D:\\kit\\x.ins\""},
        {"no install file", 0, "", "/installS /f:\"\""},
        {"an install file with quotes of its own", 1, "\"D:\\a b\\x.ins\"", "/installR /f:\"\"D:\\a b\\x.ins\"\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Installation installation;
        setupState.labelMatch = c.labelMatch;
        lstrcpyA(setupState.setupInstallFile, c.installFile);
        SetCurrentDirectoryA(installation.root.Path().c_str());
        LaunchMainProgram(nullptr);
        EXPECT_TRUE(Boxes().Take().empty());
        // Started once, by its quoted path: the planted Tar.exe would record "vik\TARVIK32.EXE ...".
        EXPECT_EQ(WaitForStandinRecord(installation.record),
                  std::string("cmdline: ") + c.arguments + "\ncwd: " + installation.folder + "\n");
        char current[MAX_PATH];
        GetCurrentDirectoryA(sizeof current, current);
        EXPECT_STREQ(current, installation.folder.c_str());
        SetCurrentDirectoryA(BesideTests("").c_str());
    }
}

// The first command names installDirSlash, the second the current folder, where LaunchMainProgram
// has gone to installDir; a slash form naming another, empty folder makes only the first fail.
TEST(Launch, TheSecondAttemptStartsTheProgramInTheCurrentFolderSilently)
{
    Installation installation;
    TempDir elsewhere;
    lstrcpyA(setupState.installDirSlash, elsewhere.Path().c_str());
    LaunchMainProgram(nullptr);
    EXPECT_TRUE(Boxes().Take().empty());
    EXPECT_EQ(WaitForStandinRecord(installation.record),
              "cmdline: /installS /f:\"\"\ncwd: " + installation.folder + "\n");
    SetCurrentDirectoryA(BesideTests("").c_str());
}

// Neither the folder named by the first command nor the current folder holds the program; a
// program of the name on PATH must not be started in their place, so both starts fail.
TEST(Launch, BothAttemptsFailingShowThePlainBoxAndStartNothingFromThePath)
{
    Installation installation;
    ASSERT_TRUE(DeleteFileA((installation.folder + "\\TARVIK32.EXE").c_str()));
    TempDir onPath;
    ASSERT_TRUE(CopyFileA(BesideTests("standin_main.exe").c_str(), (onPath / "TARVIK32.EXE").c_str(), FALSE));
    SetEnvironmentVariableA("PATH", (onPath.Path() + ";" + installation.pathVariable.value).c_str());
    Boxes().Answer(IDOK);
    LaunchMainProgram(nullptr);
    auto boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error running " + installation.folder + "\\TARVIK32.EXE");
    EXPECT_NE(boxes[0].caption, "Tarvik Setup") << "the system's default caption";
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].icon, BoxIcon::None);
    EXPECT_EQ(boxes[0].buttons, std::vector<int>{IDOK});
    // The box shows only when both starts failed: had the second found the program on PATH,
    // WinExec would have started it and returned success, and no box would have come.
    SetCurrentDirectoryA(BesideTests("").c_str());
}

// The old registrations of the shell extension go before the main program is started, whether or
// not it starts: a failed start leaves no registration of the previous version behind.
TEST(Launch, TheOldRegistrationsGoAlsoWhenTheStartFails)
{
    const std::string classKey = std::string("CLSID\\") + TK_SHELLEXT_CLSID;
    HKEY key;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, (classKey + "\\InprocServer32").c_str(), &key), ERROR_SUCCESS);
    RegCloseKey(key);
    Installation installation;
    ASSERT_TRUE(DeleteFileA((installation.folder + "\\TARVIK32.EXE").c_str()));
    Boxes().Answer(IDOK);
    EXPECT_EQ(LaunchMainProgram(nullptr), 0);
    EXPECT_EQ(Boxes().Take().size(), 1u);
    SetCurrentDirectoryA(BesideTests("").c_str());
    bool left = RegOpenKeyA(HKEY_CLASSES_ROOT, classKey.c_str(), &key) == ERROR_SUCCESS;
    if (left) {
        RegCloseKey(key);
        RegDeleteKeyA(HKEY_CLASSES_ROOT, (classKey + "\\InprocServer32").c_str());
        RegDeleteKeyA(HKEY_CLASSES_ROOT, classKey.c_str());
    }
    EXPECT_FALSE(left) << classKey << " is still registered";
}
}  // namespace
