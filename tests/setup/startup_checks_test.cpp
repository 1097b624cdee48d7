// Start-up checks in-process: the version rule, the rights probe under the real class registry
// (with real DACLs) and the wait for windows of the main program owned by other processes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/product.h"
#include "setup/setup_state.h"
#include "setup/startup_checks.h"
#include "tests/support/helper_process.h"
#include "tests/support/msgbox_recorder.h"
#include "tests/support/registry_fixture.h"

namespace {
const char kNullGuid[] = "{00000000-0000-0000-0000-000000000000}";
const char kProbeValue[] = "X13D5SY3FG7TK";
const std::string kProbeKey = std::string("CLSID\\") + kNullGuid;

// Wine reports only real versions, and never a failed query or an unknown platform id; those
// answers reach the rule here directly. The versions Wine can report are run for real by the
// whole-run tests.
TEST(WindowsVersion, RefusesWin32sOldNtAndAFailedQuery)
{
    static const struct {
        const char *name;
        BOOL queried;
        DWORD platform, major;
        int accepted;
    } cases[] = {
        {"Win32s", TRUE, VER_PLATFORM_WIN32s, 3, 0},
        {"Windows NT 3.51", TRUE, VER_PLATFORM_WIN32_NT, 3, 0},
        {"Windows NT 4.0", TRUE, VER_PLATFORM_WIN32_NT, 4, 1},
        {"Windows 10", TRUE, VER_PLATFORM_WIN32_NT, 10, 1},
        {"Windows 95", TRUE, VER_PLATFORM_WIN32_WINDOWS, 4, 1},
        {"Windows 95 family, major 3", TRUE, VER_PLATFORM_WIN32_WINDOWS, 3, 1},
        {"unknown platform 3, major 1", TRUE, 3, 1, 1},
        {"failed query", FALSE, VER_PLATFORM_WIN32_NT, 10, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsWindowsVersionAccepted(c.queried, c.platform, c.major), c.accepted);
    }
}

TEST(WindowsVersion, TheRunningSystemIsAcceptedWithoutABox)
{
    EXPECT_EQ(CheckWindowsVersion(nullptr), 1);
    EXPECT_TRUE(Boxes().Take().empty());
}

// Removes the null-GUID key (with any value in it) when a test leaves one behind by mistake.
struct NullGuidKeyGuard {
    bool existedBefore = RegistryKeyExists(HKEY_CLASSES_ROOT, kProbeKey);
    ~NullGuidKeyGuard()
    {
        if (!existedBefore)
            RegDeleteKeyA(HKEY_CLASSES_ROOT, kProbeKey.c_str());
    }
};

TEST(RightsProbe, AnAdministratorPassesAndTheProbeLeavesNoKeyBehind)
{
    NullGuidKeyGuard guard;
    ASSERT_FALSE(guard.existedBefore) << "a null-GUID key is already registered in the test prefix";
    EXPECT_EQ(CanOpenKey(HKEY_CLASSES_ROOT, "CLSID", KEY_READ), 1);
    EXPECT_EQ(HasLimitedAccess(), 0);
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, kProbeKey)) << "the probe's key stayed";
}

TEST(RightsProbe, AnExistingNullGuidKeyKeepsItsPlaceAndLosesTheProbeValue)
{
    NullGuidKeyGuard guard;
    ASSERT_FALSE(guard.existedBefore);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, kProbeKey.c_str(), &key), ERROR_SUCCESS);
    RegSetValueExA(key, "Kept", 0, REG_SZ, reinterpret_cast<const BYTE *>("yes"), 4);
    RegCloseKey(key);
    EXPECT_EQ(CanWriteUnderKey(HKEY_CLASSES_ROOT, "CLSID", kNullGuid), 1);
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, kProbeKey));
    EXPECT_FALSE(ReadRegistryText(HKEY_CLASSES_ROOT, kProbeKey, kProbeValue, nullptr)) << "the probe value stayed";
    std::string kept;
    EXPECT_TRUE(ReadRegistryText(HKEY_CLASSES_ROOT, kProbeKey, "Kept", &kept));
    EXPECT_EQ(kept, "yes");
}

// A null-GUID key that exists but refuses the probe's rights is opened, not created, by the
// probe's create call; it is not the probe's to delete, even where its DACL would allow that.
TEST(RightsProbe, AKeyThatRefusesTheProbeIsNeverDeleted)
{
    NullGuidKeyGuard guard;
    ASSERT_FALSE(guard.existedBefore);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, kProbeKey.c_str(), &key), ERROR_SUCCESS);
    RegCloseKey(key);
    {
        NarrowedKeyDacl readAndDelete(HKEY_CLASSES_ROOT, kProbeKey, KEY_READ | DELETE);
        ASSERT_TRUE(readAndDelete.Applied());
        EXPECT_EQ(CanWriteUnderKey(HKEY_CLASSES_ROOT, "CLSID", kNullGuid), 1);
        EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, kProbeKey)) << "the existing key was deleted";
    }
}

// The class registry's DACL set for real: what each grant gives, and the box of a refusal.
TEST(RightsProbe, ARegistryThatOnlyGrantsReadingGives1057)
{
    static const struct {
        const char *name;
        DWORD everyoneRights;
        int limited;
    } cases[] = {
        {"read only: the user is limited", KEY_READ, 1},
        {"nothing at all: the registry is not judged", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        NarrowedKeyDacl dacl(HKEY_CLASSES_ROOT, "CLSID", c.everyoneRights);
        ASSERT_TRUE(dacl.Applied());
        EXPECT_EQ(HasLimitedAccess(), c.limited);
    }
    NarrowedKeyDacl readOnly(HKEY_CLASSES_ROOT, "CLSID", KEY_READ);
    ASSERT_TRUE(readOnly.Applied());
    Boxes().Answer(IDOK);
    EXPECT_EQ(RunStartupChecks(nullptr), 0);
    auto boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Tarvik cannot be installed. It must be installed by a user with administrative "
                             "privileges.\n\nPlease contact your system administrator.");
    EXPECT_EQ(boxes[0].caption, "Tarvik Setup");
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].icon, BoxIcon::Error);
    EXPECT_EQ(boxes[0].buttons, std::vector<int>{IDOK});
}

const char kRunning1025[] =
    "Setup cannot install Tarvik now because another version of Tarvik is running.  You can either\n\n"
    "1) Click the \"Cancel\" button, and re-run the installation process later, when no Tarvik windows are "
    "open\n\n2) Close all other Tarvik windows, then click the \"Retry\" button to install this new version of Tarvik";

void Expect1025(const RecordedBox &box)
{
    EXPECT_EQ(box.text, kRunning1025);
    EXPECT_EQ(box.caption, "Tarvik Setup");
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.icon, BoxIcon::Error);
    EXPECT_EQ(box.buttons, (std::vector<int>{IDRETRY, IDCANCEL}));
    EXPECT_EQ(box.defaultButton, IDRETRY);
}

// A window of either class, owned by another program, keeps the run waiting.
struct RunningCopy {
    const char *windowClass;
};
const RunningCopy kRunningCopies[] = {{OLD_MAIN_WINDOW_CLASS}, {MAIN_WINDOW_CLASS}};

TEST(RunningCopy, NoWindowGoesOnAtOnce)
{
    EXPECT_EQ(WaitForNoRunningCopy(), 1);
    EXPECT_TRUE(Boxes().Take().empty());
}

TEST(RunningCopy, RetryShows1025AgainWhileTheWindowIsOpenAndGoesOnOnceItIsClosed)
{
    for (const RunningCopy &copy : kRunningCopies) {
        SCOPED_TRACE(copy.windowClass);
        HelperProcess other;
        ASSERT_TRUE(other.Start(BesideTests("classwindow.exe"), copy.windowClass, copy.windowClass));
        Boxes().Answer(IDRETRY);
        Boxes().AnswerWith([&](const RecordedBox &, HWND) {
            EXPECT_TRUE(other.Close());
            return IDRETRY;
        });
        EXPECT_EQ(WaitForNoRunningCopy(), 1);
        auto boxes = Boxes().Take();
        ASSERT_EQ(boxes.size(), 2u);
        Expect1025(boxes[0]);
        Expect1025(boxes[1]);
    }
}

TEST(RunningCopy, CancelEndsTheChecks)
{
    HelperProcess other;
    ASSERT_TRUE(other.Start(BesideTests("classwindow.exe"), OLD_MAIN_WINDOW_CLASS, OLD_MAIN_WINDOW_CLASS));
    Boxes().Answer(IDCANCEL);
    EXPECT_EQ(RunStartupChecks(nullptr), 0);
    auto boxes = Boxes().Take();
    ASSERT_EQ(boxes.size(), 1u);
    Expect1025(boxes[0]);
    EXPECT_TRUE(other.Running()) << "the setup leaves the running copy alone";
}
}  // namespace
