// The folder acceptance run for real: the OK button of the install-folder dialog on folders,
// companion files and archives on disk, every refusal's box as the user sees it.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/product.h"
#include "installdir/accept.h"
#include "installdir/installdir_dlg.h"
#include "res/dialog.h"
#include "res/string_ids.h"
#include "setup/setup_state.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/file_holder.h"
#include "tests/support/msgbox_recorder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

namespace {
// The stamp shared by the companion files and setupState.setupFileTime. Its low half is far from
// 0xFFFFFFFF, so a test can add 1 to it without a carry into the high half.
const FILETIME setupTime = {0x76543210, 0x01C4A000};
const char text1024[] = "Invalid destination folder";
const char text1016[] = "\"Install To\" folder must be different than \"Install From\" folder.  Please specify a different folder.";
const char text1050[] = "\"Install To\" folder appears to be read-only or write protected.  Please specify a different folder.";
// Only the beginning of this message, which the test compares as a prefix; the other texts here
// are compared whole.
const char text1049Start[] = "The selected \"Install To\" folder contains the 16-bit Windows 3.1 version of Tarvik.";

// A drive letter that this prefix does not map.
std::string FreeDrive()
{
    // The result is empty when every letter from B to Y is taken, so callers assert that it is not
    // before building a path from it.
    for (char letter = 'B'; letter <= 'Y'; ++letter) {
        char root[4] = {letter, ':', '\\', '\0'};
        if (GetDriveTypeA(root) == DRIVE_NO_ROOT_DIR)
            return std::string(1, letter) + ":";
    }
    return "";
}

// What one press of OK did: the dialog's end (or none) and the state of its controls.
struct Press {
    INT_PTR result = 0;       // IDOK when the acceptance ended the dialog; MSG_NOT_INSTALLED when it stayed open
    bool leftOpen = false;
    // True only if the path field, OK and Cancel are all enabled just after the press, before the
    // posted cancel is handled.
    bool controlsEnabled = false;
};

class AcceptTest : public testing::Test {
public:
    void SetUp() override
    {
        GetCurrentDirectoryA(sizeof currentDir, currentDir);
        lstrcpyA(setupState.sourceDir, medium.Path().c_str());
        setupState.setupFileTime = setupTime;
        for (const char *name : COMPANION_NAMES)
            PutCompanion(name, std::string(1000, name[0]));
        PutCompanion("LICENSE.TXT", SzddHeader(50000) + "compressed");  // counts 50,000
        // An archive of 30,000 bytes whose directory lists the main program, as the forecast wants.
        std::string archive = StoredZip({{"tarvik32.ex_", std::string(30000 - 122, 'z')}}, 0, false, true);
        ASSERT_EQ(archive.size(), 30000u);
        ASSERT_TRUE(WriteFileBytes(medium / "setup.tk", archive));
    }
    void TearDown() override { SetCurrentDirectoryA(currentDir); }

    void PutCompanion(const char *name, const std::string &bytes, const FILETIME &time = setupTime)
    {
        ASSERT_TRUE(WriteFileBytes(medium / name, bytes));
        ASSERT_TRUE(SetWriteTime(medium / name, time));
    }
    // 6 files of 1,000 bytes, 50,000 for the SZDD one, 30,000 of archive.
    DWORD ExpectedTotalKB() const { return (6 * 1000 + 50000 + 30000) >> 10; }

    // Types the folder, presses OK, and cancels the dialog if the acceptance left it open.
    Press PressOk(const std::string &folder)
    {
        Press press;
        lstrcpyA(setupState.suggestedDir, folder.c_str());
        press.result = RunModalDialog(IDD_INSTALLTO, InstallDirDlgProc, [&](HWND dialog) {
            ClickButton(dialog, IDOK);
            press.controlsEnabled = IsWindowEnabled(GetDlgItem(dialog, ID_DESTPATH))
                                    && IsWindowEnabled(GetDlgItem(dialog, IDOK))
                                    && IsWindowEnabled(GetDlgItem(dialog, IDCANCEL));
            dialogWindow = dialog;
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);  // reaches the dialog only if still open
        });
        press.leftOpen = press.result == MSG_NOT_INSTALLED;
        return press;
    }
    // The one box shown since the last look, as the user sees it.
    void ExpectOneBox(HWND owner, const std::string &text, std::vector<int> buttons, int defaultButton, BoxIcon icon,
                      const char *caption = "Tarvik Setup")
    {
        ExpectBox(TakeOneBox(owner, text), owner, text, buttons, defaultButton, icon, caption);
    }
    void ExpectBox(const RecordedBox &box, HWND owner, const std::string &text, std::vector<int> buttons,
                   int defaultButton, BoxIcon icon, const char *caption = "Tarvik Setup")
    {
        EXPECT_EQ(box.owner, owner);
        EXPECT_EQ(box.caption, caption);
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.buttons, buttons);
        EXPECT_EQ(box.defaultButton, defaultButton);
        EXPECT_EQ(box.icon, icon);
    }

    TempDir medium;
    TempDir targets;
    // The dialog of the latest PressOk; it stays null in tests that call AcceptFolderText without
    // one.
    HWND dialogWindow = nullptr;
    char currentDir[MAX_PATH];
};
}  // namespace

TEST_F(AcceptTest, EveryRefusalIsOneBoxOwnedByTheDialogThatStaysOpen)
{
    std::string sameAsSource = medium.Path();
    sameAsSource.pop_back();
    CharUpperA(&sameAsSource[0]);
    std::string freeDrive = FreeDrive();
    ASSERT_FALSE(freeDrive.empty());
    static const struct {
        const char *name;
        std::string folder;
        std::string text;
        BoxIcon icon;
    } cases[] = {
        {"one character", "C", text1024, BoxIcon::Error},
        {"a relative name", "Tarvik", text1024, BoxIcon::Error},
        {"a single backslash first", "\\Tarvik", text1024, BoxIcon::Error},
        {"a backslash and a slash", "\\/server/share", text1024, BoxIcon::Error},
        // A network folder needs a server and a share: "\\" would be cut to the current drive's root.
        {"two backslashes", "\\\\", text1024, BoxIcon::Error},
        {"two slashes", "//", text1024, BoxIcon::Error},
        {"two backslashes and a server", "\\\\server", text1024, BoxIcon::Error},
        {"a server and a separator", "\\\\server\\", text1024, BoxIcon::Error},
        {"three backslashes", "\\\\\\share", text1024, BoxIcon::Error},
        {"a digit and a colon", "1:\\Tarvik", text1024, BoxIcon::Error},
        {"the setup's own folder in another case", sameAsSource, text1016, BoxIcon::Error},
        {"a drive that does not exist", freeDrive + "\\Tarvik",
         "The " + freeDrive + "\\Tarvik folder cannot be created.\nEnter another folder or try another drive.",
         BoxIcon::Information},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Boxes().Answer(IDOK);
        Press press = PressOk(c.folder);
        EXPECT_TRUE(press.leftOpen);
        EXPECT_TRUE(press.controlsEnabled);
        ExpectOneBox(dialogWindow, c.text, {IDOK}, IDOK, c.icon);
    }
}

TEST_F(AcceptTest, TheMediumIsCheckedBeforeTheFolderIsMade)
{
    std::string folder = targets / "Tarvik";
    static const struct {
        const char *name;
        void (*spoil)(AcceptTest &test);
        std::string text;
    } cases[] = {
        {"a companion file missing", [](AcceptTest &t) { DeleteFileA((t.medium / "VENDOR.TXT").c_str()); },
         "Cannot find required file VENDOR.TXT.  Please verify that the file exists on the installation disk."},
        {"a stamp one unit later", [](AcceptTest &t) {
             FILETIME later = {setupTime.dwLowDateTime + 1, setupTime.dwHighDateTime};
             t.PutCompanion("ORDER.TXT", "order", later);
         },
         "Date/time stamp on the file ORDER.TXT does not match the date/time stamp on SETUP.EXE."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.spoil(*this);
        DeleteFileA((medium / "setup.tk").c_str());  // the companion files are looked at first
        Boxes().Answer(IDOK);
        Press press = PressOk(folder);
        EXPECT_TRUE(press.leftOpen);
        ExpectOneBox(dialogWindow, c.text, {IDOK}, IDOK, BoxIcon::Error);
        EXPECT_FALSE(Exists(folder));
    }

    SetUp();
    DeleteFileA((medium / "setup.tk").c_str());
    Boxes().Answer(IDOK);
    Press press = PressOk(folder);
    EXPECT_TRUE(press.leftOpen);
    ExpectOneBox(nullptr, "setup.tk is missing", {IDOK}, IDOK, BoxIcon::None, "Error");
    EXPECT_FALSE(Exists(folder));
}

TEST_F(AcceptTest, AHelpFileHeldByAnotherProgramMakesTheFolderReadOnly)
{
    std::string folder = targets / "Tarvik";
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(folder + "\\tarvik.hlp", "help"));
    {
        FileHolder holder(folder + "\\tarvik.hlp");
        ASSERT_TRUE(holder.Holding());
        EXPECT_EQ(IsFolderReadOnly((folder + "\\").c_str()), 1);
        Boxes().Answer(IDOK);
        Press press = PressOk(folder);
        EXPECT_TRUE(press.leftOpen);
        ExpectOneBox(dialogWindow, text1050, {IDOK}, IDOK, BoxIcon::Error);
    }
    EXPECT_EQ(IsFolderReadOnly((folder + "\\").c_str()), 0) << "released, the help file is free";
    EXPECT_EQ(IsFolderReadOnly((targets / "absent\\").c_str()), 0) << "no help file, no probe";
}

// The checks in their order: a folder that fails two of them gets the earlier one's box alone. The
// setup's own folder is refused before its help file is probed, a held help file before the
// 16-bit copy is offered for deletion, and the 16-bit copy before the medium is looked at.
TEST_F(AcceptTest, EachCheckComesBeforeTheNext)
{
    std::string other = targets / "Tarvik";
    CreateDirectoryA(other.c_str(), nullptr);
    std::string own = medium.Path();
    own.pop_back();
    static const struct {
        const char *name;
        bool inOwnFolder;
        bool heldHelpFile;
        bool companionMissing;
        std::string text;
    } cases[] = {
        {"the setup's own folder, its help file held, a 16-bit copy", true, true, false, text1016},
        {"a held help file and a 16-bit copy", false, true, false, text1050},
        {"a 16-bit copy and a companion file missing", false, false, true, text1049Start},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::string folder = c.inOwnFolder ? own : other;
        ASSERT_TRUE(WriteFileBytes(folder + "\\tarvik.exe", "16-bit"));
        ASSERT_TRUE(WriteFileBytes(folder + "\\tarvik.hlp", "help"));
        std::unique_ptr<FileHolder> holder;
        if (c.heldHelpFile) {
            holder.reset(new FileHolder(folder + "\\tarvik.hlp"));
            ASSERT_TRUE(holder->Holding());
        }
        if (c.companionMissing)
            DeleteFileA((medium / "VENDOR.TXT").c_str());
        Boxes().Answer(IDNO);
        EXPECT_EQ(AcceptFolderText(folder.c_str(), nullptr, nullptr), 0);
        holder.reset();
        std::vector<RecordedBox> boxes = Boxes().Take();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.substr(0, c.text.size()), c.text);
        EXPECT_EQ(ReadFileBytes(folder + "\\tarvik.exe"), "16-bit");
        DeleteFileA((folder + "\\tarvik.exe").c_str());
        DeleteFileA((folder + "\\tarvik.hlp").c_str());
    }
}

TEST_F(AcceptTest, TheSixteenBitCopyIsDeletedOnlyAfterTwoYes)
{
    std::string folder = targets / "Old Tarvik";
    // Each answer stands for one expected box, so the length of the list is also the number of
    // questions: a No to the first must prevent the second.
    static const struct {
        const char *name;
        std::vector<int> answers;
        bool deleted;
    } cases[] = {
        {"No to the first question, the default", {IDNO}, false},
        {"Yes, then No", {IDYES, IDNO}, false},
        {"Yes to both", {IDYES, IDYES}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh folder holding both files, whatever the previous case
        // deleted.
        RemoveTree(folder);
        CreateDirectoryA(folder.c_str(), nullptr);
        ASSERT_TRUE(WriteFileBytes(folder + "\\TARVIK.EXE", "MZ 16-bit"));
        ASSERT_TRUE(WriteFileBytes(folder + "\\tarvik.dll", "the rest of the 16-bit copy"));
        for (int answer : c.answers)
            Boxes().Answer(answer);
        Press press = PressOk(folder);
        // The accepted case made the folder current, which would keep it from being removed.
        SetCurrentDirectoryA(currentDir);
        EXPECT_EQ(press.leftOpen, !c.deleted);
        EXPECT_EQ(Exists(folder + "\\tarvik.exe"), !c.deleted);
        EXPECT_TRUE(Exists(folder + "\\tarvik.dll")) << "no other file is touched";
        std::vector<RecordedBox> boxes = Boxes().Take();
        ASSERT_EQ(boxes.size(), c.answers.size());
        EXPECT_EQ(boxes[0].text.rfind(text1049Start, 0), 0u) << boxes[0].text;
        // The box's own text is passed as the expected one because the line above has already
        // checked its beginning; this call checks the owner, caption, buttons, default and icon.
        // The first question defaults to No, the second to Yes.
        ExpectBox(boxes[0], dialogWindow, boxes[0].text, {IDYES, IDNO}, IDNO, BoxIcon::Error);
        if (boxes.size() > 1) {
            std::string expected = "You have chosen to DELETE the 16-bit Windows 3.1 version of Tarvik from the folder\n\n\t"
                                   + folder + "\n\nNote that";
            EXPECT_EQ(boxes[1].text.rfind(expected, 0), 0u) << boxes[1].text;
            ExpectBox(boxes[1], dialogWindow, boxes[1].text, {IDYES, IDNO}, IDYES, BoxIcon::Question);
        }
    }
}

TEST_F(AcceptTest, AnAcceptedFolderIsCreatedEnteredFrozenAndHandedOn)
{
    // Neither Apps nor Tools exists yet, so the acceptance has to create the parents too.
    std::string folder = targets / "Apps\\Tools\\Tarvik";
    Press press = PressOk(folder);
    EXPECT_EQ(press.result, IDOK) << "ended through the shell-extension step";
    EXPECT_FALSE(press.controlsEnabled) << "the field, OK and Cancel are disabled";
    EXPECT_TRUE(Boxes().Take().empty());
    EXPECT_TRUE(Exists(folder));
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    EXPECT_EQ(lstrcmpiA(current, folder.c_str()), 0) << current;
    EXPECT_STREQ(setupState.installDir, folder.c_str());
    EXPECT_EQ(std::string(setupState.installDirSlash), folder + "\\");
    // The sum is 86,000 bytes, which the shift by 10 rounds down to 83 KB.
    EXPECT_EQ(setupState.totalKB, ExpectedTotalKB());
}

TEST_F(AcceptTest, TheFolderTextIsNormalised)
{
    static const struct {
        const char *typed;
        const char *installDir;
        const char *installDirSlash;
    } cases[] = {
        {"X:", "X:\\", "X:\\"},
        {"X:\\", "X:", "X:\\"},
        {"D:/Apps/", "D:/Apps", "D:/Apps\\"},
        {"D:\\Apps\\\\", "D:\\Apps\\", "D:\\Apps\\"},
        {"x:relative", "x:relative", "x:relative\\"},
        {"\\\\server\\share\\", "\\\\server\\share", "\\\\server\\share\\"},
        {"//server/share/", "//server/share", "//server/share\\"},
        {"//server/share/Tarvik", "//server/share/Tarvik", "//server/share/Tarvik\\"},
    };
    DeleteFileA((medium / "setup.tk").c_str());  // every case stops after the forms are set
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        Boxes().Answer(IDOK);
        EXPECT_EQ(AcceptFolderText(c.typed, nullptr, nullptr), 0);
        std::vector<RecordedBox> boxes = Boxes().Take();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "setup.tk is missing");
        EXPECT_STREQ(setupState.installDir, c.installDir);
        EXPECT_STREQ(setupState.installDirSlash, c.installDirSlash);
    }
}

// A name the run writes must fit with the folder in 259 characters; one that exists already (the
// run moves it aside into a numbered sub-folder of the hidden folder) must fit as
// ~TKSETUP.TMP\NNNN\NAME too. The longest names the run writes here have 12 characters
// (tarvik32.ex_, TKSHLSTB.DLL, WHATSNEW.TXT).
TEST_F(AcceptTest, NamesTheRunWritesMustFitTheFolder)
{
    static const struct {
        size_t slashLength;   // installDirSlash's length
        const char *existing;  // a file in the folder before OK, or null
        bool accepted;
    } cases[] = {
        {247, nullptr, true},  {248, nullptr, false},
        {229, "TARVIK32.EXE", true}, {230, "TARVIK32.EXE", false},
        {230, "WHATSNEW.TXT", false}, {230, "notes.txt", true},  // a name the run does not write
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.slashLength << " " << (c.existing ? c.existing : "(none)"));
        TempDir root;
        std::string folder = root.Path();
        ASSERT_LT(folder.size() + 2, c.slashLength);
        folder += std::string(c.slashLength - 1 - folder.size(), 'd');
        if (c.existing) {
            ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
            ASSERT_TRUE(WriteFileBytes(folder + "\\" + c.existing, "there"));
        }
        if (!c.accepted)
            Boxes().Answer(IDOK);
        int accepted = AcceptFolderText(folder.c_str(), nullptr, nullptr);
        SetCurrentDirectoryA(currentDir);
        std::vector<RecordedBox> boxes = Boxes().Take();
        EXPECT_EQ(lstrlenA(setupState.installDirSlash), (int)c.slashLength);
        EXPECT_EQ(accepted, c.accepted ? 1 : 0);
        if (!c.accepted) {
            ASSERT_EQ(boxes.size(), 1u);
            ExpectBox(boxes[0], nullptr, text1024, {IDOK}, IDOK, BoxIcon::Error);
            EXPECT_EQ(Exists(folder), c.existing != nullptr) << "the folder was created";
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

// The longest folder keeps room for the backslash of its slash form: 258 characters (C:\ and 255)
// pass the form check and go on to the medium's checks, here the missing archive; 259 are refused
// with 1024, as a trailing separator more is dropped first.
TEST_F(AcceptTest, TheLongestFolderKeepsRoomForItsBackslash)
{
    const std::string longest = "C:\\" + std::string(255, 'L');
    static const struct {
        const char *name;
        std::string typed;
        const char *box;
    } cases[] = {
        {"258 characters", longest, "setup.tk is missing"},
        {"258 characters and a separator", longest + "\\", "setup.tk is missing"},
        {"259 characters", longest + "M", text1024},
    };
    DeleteFileA((medium / "setup.tk").c_str());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Boxes().Answer(IDOK);
        EXPECT_EQ(AcceptFolderText(c.typed.c_str(), nullptr, nullptr), 0);
        std::vector<RecordedBox> boxes = Boxes().Take();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.box);
        if (lstrcmpA(c.box, text1024) != 0) {
            EXPECT_EQ(std::string(setupState.installDir), longest);
            EXPECT_EQ(std::string(setupState.installDirSlash), longest + "\\");
        }
    }
}

TEST_F(AcceptTest, WithoutADialogTheRefusalsHaveNoOwner)
{
    Boxes().Answer(IDOK);
    EXPECT_EQ(AcceptFolderText("Tarvik", nullptr, nullptr), 0);
    ExpectOneBox(nullptr, text1024, {IDOK}, IDOK, BoxIcon::Error);
    EXPECT_EQ(AcceptFolderText((targets / "Tarvik").c_str(), nullptr, nullptr), 1);
    EXPECT_TRUE(Exists(targets / "Tarvik"));
    EXPECT_EQ(setupState.totalKB, ExpectedTotalKB());
}

TEST_F(AcceptTest, ASecondOkComputesTheSameTotal)
{
    std::string freeDrive = FreeDrive();
    ASSERT_FALSE(freeDrive.empty());
    // Refused at the archive, then at the folder's creation, then accepted.
    ASSERT_TRUE(MoveFileA((medium / "setup.tk").c_str(), (medium / "setup.tk.away").c_str()));
    Boxes().Answer(IDOK);
    EXPECT_EQ(AcceptFolderText((targets / "Tarvik").c_str(), nullptr, nullptr), 0);
    ASSERT_TRUE(MoveFileA((medium / "setup.tk.away").c_str(), (medium / "setup.tk").c_str()));
    Boxes().Answer(IDOK);
    EXPECT_EQ(AcceptFolderText((freeDrive + "\\Tarvik").c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(setupState.totalKB, ExpectedTotalKB()) << "computed before the creation failed";
    EXPECT_EQ(Boxes().Take().size(), 2u);
    EXPECT_EQ(AcceptFolderText((targets / "Tarvik").c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(setupState.totalKB, ExpectedTotalKB());
    EXPECT_EQ(AcceptFolderText((targets / "Tarvik").c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(setupState.totalKB, ExpectedTotalKB()) << "an existing folder is entered again";
}

TEST_F(AcceptTest, TheTotalIsSummedInUnsigned32Bits)
{
    PutCompanion("README.TXT", SzddHeader(0xFFFFF000u));  // with the rest, the sum passes 2^32
    EXPECT_EQ(AcceptFolderText((targets / "Tarvik").c_str(), nullptr, nullptr), 1);
    DWORD sum = 0xFFFFF000u + 5 * 1000 + 50000 + 30000;  // wraps
    EXPECT_EQ(setupState.totalKB, sum >> 10);
}

TEST_F(AcceptTest, OkPressedDuringTheHelpFileProbeIsIgnored)
{
    std::string folder = targets / "Tarvik";
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(folder + "\\tarvik.hlp", "help"));
    // Held until the test ends, so the probe finds the file busy during the whole acceptance.
    FileHolder holder(folder + "\\tarvik.hlp");
    ASSERT_TRUE(holder.Holding());
    Boxes().Answer(IDOK);
    lstrcpyA(setupState.suggestedDir, folder.c_str());
    RunModalDialog(IDD_INSTALLTO, InstallDirDlgProc, [&](HWND dialog) {
        // The second press waits in the queue; the probe's drain hands it to the dialog.
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        ClickButton(dialog, IDOK);
        // Queued behind the extra OK, this closes the dialog that the refusal leaves open.
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    std::vector<RecordedBox> boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u) << "one acceptance, one refusal";
    EXPECT_EQ(boxes[0].text, text1050);
}

// Cancel or the close box, waiting in the queue when OK is pressed, reaches the dialog inside the help
// file's probe: the dialog ends as a cancel (MSG_NOT_INSTALLED), with no refusal after it, and the
// acceptance's own end does not replace it (a free help file would hand the folder on).
TEST_F(AcceptTest, ACancelDuringTheHelpFileProbeEndsTheDialogAsACancel)
{
    std::string folder = targets / "Tarvik";
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(folder + "\\tarvik.hlp", "help"));
    static const struct {
        const char *name;
        bool closeBox;
        bool heldHelpFile;  // the probe then lasts its 250 ms and finds the folder read-only
    } cases[] = {
        {"the Cancel button, the help file free", false, false},
        {"the close box, the help file free", true, false},
        {"the Cancel button, the help file held", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FileHolder> holder;
        if (c.heldHelpFile) {
            holder.reset(new FileHolder(folder + "\\tarvik.hlp"));
            ASSERT_TRUE(holder->Holding());
        }
        lstrcpyA(setupState.suggestedDir, folder.c_str());
        RunEnd end = {};
        INT_PTR result = RunModalDialog(IDD_INSTALLTO, InstallDirDlgProc, [&](HWND dialog) {
            if (c.closeBox)
                PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            else
                PostMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
            ClickButton(dialog, IDOK);
        }, nullptr, reinterpret_cast<LPARAM>(&end));
        SetCurrentDirectoryA(currentDir);
        EXPECT_EQ(result, MSG_NOT_INSTALLED);
        EXPECT_EQ(end.kind, RUN_USER_ANSWER) << "the run ends as the user's answer, not a refusal";
        EXPECT_TRUE(Boxes().Take().empty()) << "no box after the cancel";
        EXPECT_FALSE(Exists(folder + "\\TKSHLSTB.DLL")) << "the shell-extension step ran";
    }
}

// The ownerless "setup.tk is missing" box leaves the dialog its input: a Cancel pressed while the box
// waits ends the dialog as a cancel, after the box, with nothing created.
TEST_F(AcceptTest, ACancelWhileTheArchiveBoxIsUpEndsTheDialogAsACancel)
{
    DeleteFileA((medium / "setup.tk").c_str());
    std::string folder = targets / "Tarvik";
    HWND dialogWindow = nullptr;
    Boxes().AnswerWith([&](const RecordedBox &, HWND) {
        PostMessageA(GetDlgItem(dialogWindow, IDCANCEL), BM_CLICK, 0, 0);
        return IDOK;
    });
    lstrcpyA(setupState.suggestedDir, folder.c_str());
    INT_PTR result = RunModalDialog(IDD_INSTALLTO, InstallDirDlgProc, [&](HWND dialog) {
        dialogWindow = dialog;
        ClickButton(dialog, IDOK);
    });
    SetCurrentDirectoryA(currentDir);
    EXPECT_EQ(result, MSG_NOT_INSTALLED);
    std::vector<RecordedBox> boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "setup.tk is missing");
    EXPECT_FALSE(Exists(folder));
}

TEST_F(AcceptTest, OkPressedWhileTheArchiveBoxIsUpIsIgnored)
{
    DeleteFileA((medium / "setup.tk").c_str());
    // Hides the fixture's member of the same name. The answer lambda refers to this variable, so
    // the driver must fill it before clicking OK.
    HWND dialogWindow = nullptr;
    // Runs while the box is up, and its return value is the button that answers the box.
    Boxes().AnswerWith([&](const RecordedBox &, HWND) {
        // The box has no owner, so the dialog takes this press while the box waits.
        PostMessageA(dialogWindow, WM_COMMAND, IDOK, 0);
        return IDOK;
    });
    lstrcpyA(setupState.suggestedDir, (targets / "Tarvik").c_str());
    RunModalDialog(IDD_INSTALLTO, InstallDirDlgProc, [&](HWND dialog) {
        dialogWindow = dialog;
        ClickButton(dialog, IDOK);
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    std::vector<RecordedBox> boxes = Boxes().Take();
    // Had the extra press started a second acceptance, the archive would be missing for it too and
    // a second box would be recorded.
    ASSERT_EQ(boxes.size(), 1u) << "one acceptance, one box";
    EXPECT_EQ(boxes[0].text, "setup.tk is missing");
}
