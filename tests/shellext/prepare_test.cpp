// The shell-extension step run through the real install-folder dialog: OK on a folder whose DLLs
// are absent, current, outdated, busy or stay busy; files in use; the turn-off question.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/product.h"
#include "installdir/installdir_dlg.h"
#include "res/dialog.h"
#include "res/string_ids.h"
#include "setup/setup_state.h"
#include "setup/trace.h"
#include "shellext/shellext.h"
#include "tests/shellext/prepare_fixture.h"
#include "tests/shellext/stub_fixtures.h"
#include "tests/support/file_holder.h"
#include "tests/support/registry_fixture.h"
#include "tests/support/msgbox_recorder.h"
#include "tests/support/temp_dir.h"

namespace {
const char text1029[] = "Please wait a moment while the Tarvik Shell Extension is unloaded.";
const char infoText[] = "Setup will install Tarvik into the following folder, which it will create if necessary.";

std::string ClassKey(char digit)
{
    std::string id = TK_SHELLEXT_CLSID;
    id[8] = digit;
    return "CLSID\\" + id;
}

// Installs a fixture as the folder's stub with an old time stamp of its own.
void InstallStub(const std::string &folder, const char *kind)
{
    ASSERT_TRUE(CopyFileA(StubFixture(kind).c_str(), (folder + "TKSHLSTB.DLL").c_str(), FALSE)) << kind;
    ASSERT_TRUE(SetWriteTime(folder + "TKSHLSTB.DLL", OldTime()));
}
}  // namespace

TEST(ShellExtensionStep, AFreshFolderGetsTheStubWithTheSetupsTimeAndNoWait)
{
    TempDir temp;
    std::string folder = temp / "Tarvik\\";
    StepRun run = RunShellExtensionStep(folder.substr(0, folder.size() - 1));
    EXPECT_EQ(run.result, IDOK);
    EXPECT_LT(run.elapsedMs, 400u) << "nothing to wait for";
    // Read before the file is: reading it moves its access time. (Wine keeps no creation time of
    // its own on this file system, so that third time is not looked at.)
    FileTimes times = TimesOf(folder + "TKSHLSTB.DLL");
    EXPECT_TRUE(SameTime(times.write, SetupTime()));
    EXPECT_TRUE(SameTime(times.access, SetupTime()));
    EXPECT_EQ(ReadFileBytes(folder + "TKSHLSTB.DLL"), Payload());
    EXPECT_EQ(setupState.stubCurrent, 0);
    EXPECT_TRUE(Boxes().Take().empty());
    EXPECT_TRUE(run.samples.empty()) << "the dialog's texts never changed";
    EXPECT_TRUE(Traced(run, "Stub DLL does not already exist."));
    EXPECT_TRUE(Traced(run, "Worker DLL does not already exist."));
    EXPECT_TRUE(Traced(run, "No exclusive access check required for shell extension DLLs."));
    EXPECT_TRUE(Traced(run, "Extracting stub DLL to " + folder + "TKSHLSTB.DLL"));
}

TEST(ShellExtensionStep, ACurrentStubIsNeitherWaitedForNorWritten)
{
    // The product version takes no part: a stub with the payload's file version is current.
    for (const char *kind : {"payload", "otherproduct"}) {
        SCOPED_TRACE(kind);
        TempDir temp;
        InstallStub(temp.Path(), kind);
        std::string before = ReadFileBytes(temp / "TKSHLSTB.DLL");
        // Loaded by another process all along, as by the shell: a current stub is not waited for.
        auto holder = FileHolder::LoadedLibrary(temp / "TKSHLSTB.DLL");
        ASSERT_TRUE(holder->Holding());
        StepRun run = RunShellExtensionStep(temp.Path());
        holder->Release();
        EXPECT_EQ(run.result, IDOK);
        EXPECT_LT(run.elapsedMs, 400u);
        EXPECT_EQ(setupState.stubCurrent, 1);
        EXPECT_EQ(ReadFileBytes(temp / "TKSHLSTB.DLL"), before);
        EXPECT_TRUE(SameTime(TimesOf(temp / "TKSHLSTB.DLL").write, OldTime())) << "its own time kept";
        EXPECT_TRUE(Traced(run, "Stub DLL exists - checking versions."));
        EXPECT_TRUE(Traced(run, "No exclusive access check required for shell extension DLLs."));
        EXPECT_TRUE(Traced(run, "NOT extracting stub DLL."));
        EXPECT_FALSE(Traced(run, "Must wait for exclusive access to stub DLL."));
    }
}

TEST(ShellExtensionStep, WithACurrentStubOnlyTheBusyWorkerIsWaitedFor)
{
    TempDir temp;
    InstallStub(temp.Path(), "payload");
    ASSERT_TRUE(CopyFileA(StubFixture("none").c_str(), (temp / "tkshlex1.dll").c_str(), FALSE));
    auto stubHolder = FileHolder::LoadedLibrary(temp / "TKSHLSTB.DLL");
    ASSERT_TRUE(stubHolder->Holding());
    auto workerHolder = FileHolder::LoadedLibrary(temp / "tkshlex1.dll");
    ASSERT_TRUE(workerHolder->Holding());
    // The worker is let go 300 ms into the wait; the stub stays loaded throughout.
    StepRun run = RunShellExtensionStep(temp.Path(), [&](DWORD elapsed) {
        if (elapsed >= 300 && workerHolder->Holding())
            workerHolder->Release();
    });
    EXPECT_EQ(run.result, IDOK);
    EXPECT_GE(run.elapsedMs, 300u);
    EXPECT_LT(run.elapsedMs, 500u + 400u) << "freed within the first 500 ms";
    EXPECT_TRUE(run.samples.empty()) << "message 1029 comes only after 500 ms";
    EXPECT_TRUE(SameTime(TimesOf(temp / "TKSHLSTB.DLL").write, OldTime()));
    EXPECT_TRUE(Traced(run, "Worker DLL already exists."));
    EXPECT_TRUE(Traced(run, "Must wait for exclusive access to worker DLL."));
    EXPECT_FALSE(Traced(run, "Must wait for exclusive access to stub DLL."));
}

TEST(ShellExtensionStep, AnOlderNewerOrVersionlessStubIsReplaced)
{
    static const struct {
        const char *kind;
        const char *trace;
    } cases[] = {
        {"older", "Existing stub version = 4.0.0.12"},
        {"newer", "Existing stub version = 4.2.0.0"},
        {"none", "GetVersion failed for existing stub DLL."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        TempDir temp;
        InstallStub(temp.Path(), c.kind);
        StepRun run = RunShellExtensionStep(temp.Path());
        EXPECT_EQ(run.result, IDOK);
        EXPECT_EQ(setupState.stubCurrent, 0);
        EXPECT_EQ(ReadFileBytes(temp / "TKSHLSTB.DLL"), Payload());
        EXPECT_TRUE(SameTime(TimesOf(temp / "TKSHLSTB.DLL").write, SetupTime()));
        (void)c.trace;
        EXPECT_TRUE(Traced(run, c.trace));
        EXPECT_TRUE(Traced(run, "Must wait for exclusive access to stub DLL."));
        if (std::string(c.kind) != "none") {
            EXPECT_TRUE(Traced(run, "New stub version = " TK_STUB_VERSION));
        }
    }
}

// The one full-length wait: a stub that stays busy. The texts are read as they change, then the
// turn-off question is answered Yes.
TEST(ShellExtensionStep, ADllThatStaysBusyCountsFifteenSecondsThenYesTurnsTheExtensionOff)
{
    TempDir temp;
    InstallStub(temp.Path(), "older");
    auto holder = FileHolder::LoadedLibrary(temp / "TKSHLSTB.DLL");
    ASSERT_TRUE(holder->Holding());
    TestKeys classes(HKEY_CLASSES_ROOT);
    for (char digit = '0'; digit <= '7'; ++digit)
        ASSERT_TRUE(classes.Create(ClassKey(digit) + "\\InprocServer32"));
    ASSERT_TRUE(classes.Create("Tarvik\\shellex\\DropHandler"));
    ASSERT_TRUE(classes.Create("*\\shellex\\ContextMenuHandlers\\Tarvik"));
    SavedSwitch savedSwitch;

    DWORD questionAt = 0;
    RecordedBox question, notice;
    Boxes().AnswerWith([&](const RecordedBox &box, HWND) {
        questionAt = StepElapsed();
        question = box;
        return IDYES;
    });
    bool hiddenFolderAtNotice = true;
    Boxes().AnswerWith([&](const RecordedBox &box, HWND) {
        notice = box;
        hiddenFolderAtNotice = GetFileAttributesA((temp / HIDDEN_FOLDER_NAME).c_str()) != INVALID_FILE_ATTRIBUTES;
        return IDOK;
    });
    FILETIME kernelBefore, userBefore, kernelAfter, userAfter, unused;
    GetProcessTimes(GetCurrentProcess(), &unused, &unused, &kernelBefore, &userBefore);
    StepRun run = RunShellExtensionStep(temp.Path());
    GetProcessTimes(GetCurrentProcess(), &unused, &unused, &kernelAfter, &userAfter);
    holder->Release();

    EXPECT_EQ(run.result, 0) << "turned off: no further message";
    // Message 1029 after the first 500 ms, with the second text emptied.
    ASSERT_FALSE(run.samples.empty());
    EXPECT_EQ(run.samples[0].info, text1029);
    EXPECT_EQ(run.samples[0].prompt, "");
    EXPECT_GE(run.samples[0].at, 500u - 20u);
    EXPECT_LT(run.samples[0].at, 500u + 600u);
    // One asterisk a second, up to fifteen.
    size_t stars = 0;
    for (const TextSample &sample : run.samples) {
        EXPECT_EQ(sample.info, text1029);
        if (sample.prompt.size() == stars)
            continue;
        ASSERT_EQ(sample.prompt, std::string(stars + 1, '*')) << "one asterisk more at " << sample.at;
        ++stars;
        EXPECT_GE(sample.at, 500u + 1000u * stars - 20u) << stars;
        EXPECT_LT(sample.at, 500u + 1000u * stars + 600u) << stars;
    }
    EXPECT_EQ(stars, 15u);
    // The question after about 16.5 s, owned by the dialog.
    EXPECT_GE(questionAt, 16500u - 20u);
    EXPECT_LT(questionAt, 16500u + 1500u);
    EXPECT_EQ(question.text, LoadedChain(MSG_SHELLEXT_BUSY));
    EXPECT_EQ(question.text.size(), 402u);
    EXPECT_EQ(question.caption, "Tarvik Setup");
    EXPECT_EQ(question.owner, run.dialog);
    EXPECT_EQ(question.buttons, (std::vector<int>{IDYES, IDNO}));
    EXPECT_EQ(question.defaultButton, IDYES);
    EXPECT_EQ(question.icon, BoxIcon::Error);
    // Yes: the registrations are gone, the switch is off, and the notice is shown.
    for (char digit = '0'; digit <= '7'; ++digit)
        EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, ClassKey(digit))) << digit;
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "Tarvik\\shellex\\DropHandler"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "*\\shellex\\ContextMenuHandlers\\Tarvik"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "Tarvik\\shellex"));
    EXPECT_EQ(ReadSwitch(), std::string("0", 2)) << "REG_SZ \"0\" with its NUL";
    EXPECT_EQ(notice.text, LoadedChain(MSG_SHELLEXT_OFF));
    EXPECT_EQ(notice.text.size(), 266u);
    EXPECT_EQ(notice.owner, run.dialog);
    EXPECT_EQ(notice.buttons, std::vector<int>{IDOK});
    EXPECT_EQ(notice.icon, BoxIcon::Information);
    EXPECT_FALSE(hiddenFolderAtNotice) << "the folder's changes are undone before the notice";
    EXPECT_EQ(Boxes().Take().size(), 2u);
    // The stub was neither waited for successfully nor written.
    EXPECT_EQ(ReadFileBytes(temp / "TKSHLSTB.DLL"), ReadFileBytes(StubFixture("older")));

    // The processor stays free while the setup waits for the DLL's owner to let go.
    ULONGLONG cpu = (FileTimeValue(kernelAfter) - FileTimeValue(kernelBefore) + FileTimeValue(userAfter)
                     - FileTimeValue(userBefore)) / 10000;
    printf("CPU time of the test process over the %lu ms wait: %lu ms\n", static_cast<unsigned long>(questionAt),
           static_cast<unsigned long>(cpu));
    EXPECT_LT(cpu, questionAt / 4) << "a wait that spins takes a whole processor";
}

// The same wait with a clock that runs twenty times as fast: No ends the setup with 1006 and
// changes nothing.
TEST(ShellExtensionStep, NoToTheTurnOffQuestionEndsWith1006AndChangesNothing)
{
    TempDir temp;
    InstallStub(temp.Path(), "none");
    ASSERT_TRUE(CopyFileA(StubFixture("none").c_str(), (temp / "tkshlex1.dll").c_str(), FALSE));
    auto holder = FileHolder::LoadedLibrary(temp / "tkshlex1.dll");
    ASSERT_TRUE(holder->Holding());
    TestKeys classes(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(classes.Create(ClassKey('4')));
    SavedSwitch savedSwitch;
    std::string switchBefore = ReadSwitch();

    Boxes().Answer(IDNO);
    FastClock fast;
    StepRun run = RunShellExtensionStep(temp.Path());
    EXPECT_EQ(run.result, MSG_NOT_INSTALLED);
    std::vector<RecordedBox> boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LoadedChain(MSG_SHELLEXT_BUSY));
    ASSERT_FALSE(run.samples.empty());
    EXPECT_EQ(run.samples.back().prompt, std::string(15, '*')) << "never more than fifteen";
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, ClassKey('4')));
    EXPECT_EQ(ReadSwitch(), switchBefore);
    EXPECT_EQ(ReadFileBytes(temp / "TKSHLSTB.DLL"), ReadFileBytes(StubFixture("none")));
}

TEST(ShellExtensionStep, AFileFreedDuringTheAsteriskPhaseEndsTheWaitAtOnce)
{
    TempDir temp;
    InstallStub(temp.Path(), "older");
    auto holder = FileHolder::LoadedLibrary(temp / "TKSHLSTB.DLL");
    ASSERT_TRUE(holder->Holding());
    DWORD releasedAt = 0;
    StepRun run = RunShellExtensionStep(temp.Path(), [&](DWORD elapsed) {
        if (elapsed >= 2300 && holder->Holding()) {
            holder->Release();
            releasedAt = StepElapsed();
        }
    });
    EXPECT_EQ(run.result, IDOK);
    ASSERT_GE(releasedAt, 2300u);
    EXPECT_LT(run.elapsedMs - releasedAt, 400u) << "the wait ended once the file was free";
    ASSERT_FALSE(run.samples.empty());
    // Freed during the second second of the asterisk phase: one asterisk, and no second one.
    EXPECT_EQ(run.samples.back().prompt, "*");
    EXPECT_EQ(ReadFileBytes(temp / "TKSHLSTB.DLL"), Payload());
}

TEST(ShellExtensionStep, AProductFileInUseIsNamedAndEndsWith1006)
{
    static const struct {
        const char *name;
        std::vector<const char *> held;
        const char *named;
    } cases[] = {
        {"main program", {"tarvik32.exe"}, "tarvik32.exe"},
        {"two busy files: the first in table order", {"tkcab3.dll", "tksfxe32.exe"}, "tksfxe32.exe"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        std::vector<std::unique_ptr<FileHolder>> holders;
        for (const char *name : c.held) {
            ASSERT_TRUE(WriteFileBytes(temp / name, "product file"));
            holders.emplace_back(new FileHolder(temp / name));
            ASSERT_TRUE(holders.back()->Holding());
        }
        Boxes().Answer(IDOK);
        StepRun run = RunShellExtensionStep(temp.Path());
        EXPECT_EQ(run.result, MSG_NOT_INSTALLED);
        std::vector<RecordedBox> boxes = Boxes().Take();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, std::string("The file ") + c.named
                                     + " is in use, possibly by another user. That user must log off before you can install Tarvik.");
        EXPECT_EQ(boxes[0].icon, BoxIcon::Error);
        EXPECT_EQ(boxes[0].owner, run.dialog);
        EXPECT_FALSE(Exists(temp / "TKSHLSTB.DLL")) << "no stub written";
    }
}

// The tray launcher running from the install folder: a copy of the holdfile helper started
// there as "tktraylt.exe"; a running program's file cannot be opened for writing.
TEST(ShellExtensionStep, ARunningTrayLauncherFromTheFolderGives1055)
{
    TempDir temp;
    std::string launcher = temp / "tktraylt.exe";
    ASSERT_TRUE(CopyFileA(HelperExe().c_str(), launcher.c_str(), FALSE));
    {
        FileHolder running(temp / "launcher.dat", launcher);
        ASSERT_TRUE(running.Holding());
        Boxes().Answer(IDOK);
        StepRun run = RunShellExtensionStep(temp.Path());
        EXPECT_EQ(run.result, MSG_NOT_INSTALLED);
        std::vector<RecordedBox> boxes = Boxes().Take();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  "The file tktraylt.exe is in use, possibly by another user. That user must log off before you can install Tarvik.");
    }
}

// A module without the stub resource stands for a program image that lacks it.
TEST(ShellExtensionStep, AMissingStubResourceGives1053)
{
    TempDir temp;
    setupState.instance = GetModuleHandleA("kernel32.dll");
    Boxes().Answer(IDOK);
    StepRun run = RunShellExtensionStep(temp.Path());
    EXPECT_EQ(run.result, MSG_NOT_INSTALLED);
    std::vector<RecordedBox> boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Setup cannot access the shell extension file for this version of Tarvik");
    EXPECT_EQ(boxes[0].icon, BoxIcon::Error);
    EXPECT_FALSE(Exists(temp / "TKSHLSTB.DLL"));
    EXPECT_TRUE(Traced(run, "Failed to find resource for stub DLL."));
    EXPECT_TRUE(Traced(run, "Access to TKSHLEXT.DLL in resources failed."));
}

// Without the dialog, as an unattended run calls it: the same decisions and the outcome returned.
TEST(ShellExtensionStep, DecisionsWithoutTheDialog)
{
    TempDir temp;
    lstrcpyA(setupState.installDirSlash, temp.Path().c_str());
    setupState.setupFileTime = SetupTime();
    EXPECT_EQ(PrepareShellExtensionFiles(nullptr, nullptr), IDOK);
    EXPECT_EQ(ReadFileBytes(temp / "TKSHLSTB.DLL"), Payload());

    ASSERT_TRUE(WriteFileBytes(temp / "tkcab3.dll", "product file"));
    FileHolder holder(temp / "tkcab3.dll");
    ASSERT_TRUE(holder.Holding());
    Boxes().Answer(IDOK);
    EXPECT_EQ(PrepareShellExtensionFiles(nullptr, nullptr), MSG_NOT_INSTALLED);
    std::vector<RecordedBox> boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_NE(boxes[0].text.find("tkcab3.dll"), std::string::npos);
}

// Run by fs_condition.sh, which prepares the folder named by TK_FS_FOLDER as a Unix path: a
// product file made immutable with chattr +i, or a tmpfs of 64 KiB with one page left free.
TEST(ShellExtensionFsCondition, AReadOnlyProductFileCountsAsInUse)
{
    std::string folder = FsConditionFolder();
    ASSERT_FALSE(folder.empty());
    HANDLE probe = CreateFileA((folder + "tkcab3.dll").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_EQ(probe, INVALID_HANDLE_VALUE) << "the file must truly refuse writing";
    Boxes().Answer(IDOK);
    StepRun run = RunShellExtensionStep(folder);
    EXPECT_EQ(run.result, MSG_NOT_INSTALLED);
    std::vector<RecordedBox> boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "The file tkcab3.dll is in use, possibly by another user. That user must log off before you can install Tarvik.");
}

// The disk fills after the acceptance's forecast has found room: another program writes the filler
// back just before the stub's file is created.
TEST(ShellExtensionFsCondition, AFullDiskWhileTheStubIsWrittenGives1054)
{
    std::string folder = FsConditionFolder();
    ASSERT_FALSE(folder.empty());
    std::string filler = ReadFileBytes(folder + "filler");
    ASSERT_FALSE(filler.empty()) << "fs_condition.sh fills the disk";
    ASSERT_TRUE(DeleteFileA((folder + "filler").c_str()));
    Boxes().Answer(IDOK);
    StepRun run = RunShellExtensionStep(folder, {}, [&](const std::string &line) {
        if (line.rfind("Extracting stub DLL to ", 0) == 0)
            WriteFileBytes(folder + "filler", filler);
    });
    EXPECT_EQ(run.result, MSG_NOT_INSTALLED);
    RecordedBox box = TakeOneBox(run.dialog, "Setup cannot create the shell extension file for this version of Tarvik");
    EXPECT_EQ(box.icon, BoxIcon::Error);
    EXPECT_LT(ReadFileBytes(folder + "TKSHLSTB.DLL").size(), Payload().size()) << "the disk was full";
    EXPECT_TRUE(Traced(run, "Failed to write to file for stub DLL."));
}
