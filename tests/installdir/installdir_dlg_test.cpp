// The install-folder dialog run for real: typed text, OK, Cancel, Esc, the close box and the browser.
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installdir/installdir_dlg.h"
#include "res/dialog.h"
#include "res/string_ids.h"
#include "setup/setup_state.h"
#include "setup/trace.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/msgbox_recorder.h"
#include "tests/support/temp_dir.h"

namespace {
INT_PTR RunInstallTo(const std::function<void(HWND)> &drive)
{
    return RunModalDialog(IDD_INSTALLTO, InstallDirDlgProc, drive);
}

void Type(HWND dialog, const std::string &text)
{
    HWND edit = GetDlgItem(dialog, ID_DESTPATH);
    for (char c : text)
        SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
}

void Backspace(HWND dialog)
{
    SendMessageA(GetDlgItem(dialog, ID_DESTPATH), WM_CHAR, VK_BACK, 1);
}

bool OkEnabled(HWND dialog)
{
    return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
}

RECT Rect(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    return rect;
}

// The window's centre lies on the screen's centre, to the pixel that integer halving loses.
void ExpectCentred(HWND window)
{
    RECT r = Rect(window);
    int width = r.right - r.left, height = r.bottom - r.top;
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
}

std::vector<std::string> traceLines;
void RecordTrace(const char *line)
{
    traceLines.push_back(line);
}

bool Traced(const std::string &line)
{
    for (const std::string &l : traceLines)
        if (l == line)
            return true;
    return false;
}
}  // namespace

TEST(InstallDirDialog, OpensWithCaptionSuggestionFocusAndLimit)
{
    lstrcpyA(setupState.suggestedDir, "D:\\Programs\\Tarvik");
    INT_PTR result = RunInstallTo([](HWND dialog) {
        EXPECT_EQ(WindowText(dialog), "Tarvik Setup");
        ExpectCentred(dialog);
        EXPECT_EQ(ItemText(dialog, ID_DESTPATH), "D:\\Programs\\Tarvik");
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, ID_DESTPATH)) << "the edit field has the focus";
        EXPECT_EQ(SendDlgItemMessageA(dialog, ID_DESTPATH, EM_GETLIMITTEXT, 0, 0), 259);
        EXPECT_NE(GetDlgItem(dialog, ID_BROWSE), nullptr) << "the shell offers a browser here";
        EXPECT_TRUE(OkEnabled(dialog));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)));
        EXPECT_EQ(ItemText(dialog, ID_INFOTEXT),
                  "Setup will install Tarvik into the following folder, which it will create if necessary.");
        ClickButton(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, MSG_NOT_INSTALLED);
}

TEST(InstallDirDialog, OkIsEnabledExactlyWhileTheFieldHoldsText)
{
    setupState.suggestedDir[0] = '\0';
    INT_PTR result = RunInstallTo([](HWND dialog) {
        EXPECT_EQ(ItemText(dialog, ID_DESTPATH), "");
        EXPECT_FALSE(OkEnabled(dialog)) << "an empty suggestion starts with OK disabled";
        Type(dialog, "D");
        EXPECT_TRUE(OkEnabled(dialog)) << "one typed character";
        Type(dialog, ":\\x");
        EXPECT_TRUE(OkEnabled(dialog));
        for (int i = 0; i < 4; ++i)
            Backspace(dialog);
        EXPECT_EQ(ItemText(dialog, ID_DESTPATH), "");
        EXPECT_FALSE(OkEnabled(dialog)) << "everything deleted again";
        SetItemText(dialog, ID_DESTPATH, "E:\\Tools");
        EXPECT_TRUE(OkEnabled(dialog)) << "text set from outside";
        ClickButton(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, MSG_NOT_INSTALLED);
}

TEST(InstallDirDialog, TypingStopsAt259Characters)
{
    lstrcpyA(setupState.suggestedDir, "C:\\");
    INT_PTR result = RunInstallTo([](HWND dialog) {
        SendDlgItemMessageA(dialog, ID_DESTPATH, EM_SETSEL, 3, 3);
        Type(dialog, std::string(300, 'a'));
        EXPECT_EQ(ItemText(dialog, ID_DESTPATH), "C:\\" + std::string(256, 'a'));
        ClickButton(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, MSG_NOT_INSTALLED);
}

TEST(InstallDirDialog, CancelEscAndCloseBoxEndWith1006)
{
    static const struct {
        const char *name;
        void (*act)(HWND dialog);
    } ways[] = {
        {"Cancel button", [](HWND dialog) { ClickButton(dialog, IDCANCEL); }},
        // A real keystroke to the focused edit field; the dialog manager turns it into IDCANCEL.
        {"Esc key", [](HWND) {
             PostMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
             PostMessageA(GetFocus(), WM_KEYUP, VK_ESCAPE, 0xC0010001);
         }},
        {"close box", [](HWND dialog) { SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    SetTraceHook(RecordTrace);
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        traceLines.clear();
        INT_PTR result = RunInstallTo([&](HWND dialog) { way.act(dialog); });
        EXPECT_EQ(result, MSG_NOT_INSTALLED);
        EXPECT_TRUE(Traced("in IDCANCEL dialog"));
        EXPECT_FALSE(Traced("in IDOK dialog"));
    }
    SetTraceHook(nullptr);
}

// OK and Enter hand the dialog to the folder acceptance, which decides how it ends. The test holds
// for whatever acceptance is linked: the folder lies in a folder of the test's own, any box it
// shows is answered with its last button (No, Cancel or OK), the current directory is restored,
// and a dialog still open afterwards is cancelled.
TEST(InstallDirDialog, OkAndEnterHandOverToTheAcceptance)
{
    static const struct {
        const char *name;
        void (*press)(HWND dialog);
    } ways[] = {
        {"OK button", [](HWND dialog) { ClickButton(dialog, IDOK); }},
        {"Enter key", [](HWND) {
             PostMessageA(GetFocus(), WM_KEYDOWN, VK_RETURN, 0x001C0001);
             PostMessageA(GetFocus(), WM_KEYUP, VK_RETURN, 0xC01C0001);
         }},
    };
    TempDir temp;
    char currentDir[MAX_PATH];
    GetCurrentDirectoryA(sizeof currentDir, currentDir);
    SetTraceHook(RecordTrace);
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        lstrcpyA(setupState.suggestedDir, (temp / "Tarvik").c_str());
        traceLines.clear();
        for (int i = 0; i < 4; ++i)
            Boxes().AnswerWith([](const RecordedBox &box, HWND) { return box.buttons.back(); });
        RunInstallTo([&](HWND dialog) {
            way.press(dialog);
            // Reaches the dialog only if the acceptance left it open.
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        });
        Boxes().Clear();
        SetCurrentDirectoryA(currentDir);
        EXPECT_TRUE(Traced("in IDOK dialog"));
        EXPECT_TRUE(Traced("in init dialog"));
        EXPECT_TRUE(Traced("exit init dialog"));
    }
    SetTraceHook(nullptr);
}

// Steps run one per timer tick inside the dialog's own loop, so that keys posted by one step have
// gone through the dialog manager before the next step looks.
namespace {
std::vector<std::function<void()>> *pendingSteps;
size_t nextStep;

void CALLBACK StepTimer(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (!pendingSteps || nextStep >= pendingSteps->size()) {
        KillTimer(nullptr, timer);
        return;
    }
    (*pendingSteps)[nextStep++]();
}

void PostKey(UINT key)
{
    PostMessageA(GetFocus(), WM_KEYDOWN, key, 1);
    PostMessageA(GetFocus(), WM_KEYUP, key, 0xC0000001);
}
}  // namespace

TEST(InstallDirDialog, KeyboardFollowsTheTemplateOrder)
{
    lstrcpyA(setupState.suggestedDir, "C:\\Tarvik");
    std::vector<std::function<void()>> steps;
    HWND dialog = nullptr;
    auto focusIs = [&](int id, const char *what) {
        return [&dialog, id, what] {
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, id)) << what;
        };
    };
    steps.push_back([] { PostKey(VK_TAB); });
    steps.push_back(focusIs(ID_BROWSE, "Tab from the edit field"));
    steps.push_back([] { PostKey(VK_TAB); });
    steps.push_back(focusIs(IDOK, "then OK"));
    steps.push_back([] { PostKey(VK_TAB); });
    steps.push_back(focusIs(IDCANCEL, "then Cancel"));
    steps.push_back([] { PostKey(VK_TAB); });
    steps.push_back(focusIs(ID_DESTPATH, "and round to the edit field"));
    steps.push_back([&] {
        SetFocus(GetDlgItem(dialog, IDCANCEL));
        PostMessageA(GetFocus(), WM_SYSCHAR, 'i', 0x20000001);  // Alt+I, the label's mnemonic
    });
    steps.push_back(focusIs(ID_DESTPATH, "Alt+I moves the focus to the edit field"));
    steps.push_back([&] { ClickButton(dialog, IDCANCEL); });
    pendingSteps = &steps;
    nextStep = 0;
    INT_PTR result = RunInstallTo([&](HWND d) {
        dialog = d;
        SetTimer(nullptr, 0, 50, StepTimer);
    });
    pendingSteps = nullptr;
    EXPECT_EQ(result, MSG_NOT_INSTALLED);
    EXPECT_EQ(nextStep, steps.size());
}

// One real browse through the shell's own browser window, for each kind of choice.
namespace {
struct BrowseStep {
    HWND dialog = nullptr;
    std::string select;      // folder to select, or empty to cancel the browser
    std::string itemText;    // part of the tree item's text once the folder is selected
    bool seen = false;
    bool centred = false;
    bool titled = false;
    DWORD started = 0;
};
BrowseStep *browseStep;

BOOL CALLBACK FindTitle(HWND child, LPARAM data)
{
    if (WindowText(child) == "Install to:")
        *reinterpret_cast<bool *>(data) = true;
    return TRUE;
}

BOOL CALLBACK FindBrowser(HWND window, LPARAM data)
{
    char className[16];
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpA(className, "#32770") == 0 && GetWindow(window, GW_OWNER) == browseStep->dialog
        && IsWindowVisible(window)) {
        *reinterpret_cast<HWND *>(data) = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindTree(HWND browser)
{
    return FindWindowExA(browser, nullptr, WC_TREEVIEWA, nullptr);
}

std::string TreeItemText(HWND tree, HTREEITEM item)
{
    char text[MAX_PATH] = "";
    TVITEMA info = {};
    info.mask = TVIF_TEXT;
    info.hItem = item;
    info.pszText = text;
    info.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info));
    return text;
}

std::string SelectedItemText(HWND tree)
{
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    return item ? TreeItemText(tree, item) : "";
}

// Expands parent and returns its child named name (case ignored), or for a drive ("C:") the child
// whose text ends in "(C:)"; null when there is none.
HTREEITEM ChildItem(HWND tree, HTREEITEM parent, const std::string &name)
{
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    const std::string driveText = "(" + name + ")";
    bool drive = name.size() == 2 && name[1] == ':';
    for (auto child = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD,
                                                               reinterpret_cast<LPARAM>(parent)));
         child; child = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT,
                                                                   reinterpret_cast<LPARAM>(child)))) {
        std::string text = TreeItemText(tree, child);
        if (drive ? text.size() >= driveText.size()
                        && lstrcmpiA(text.c_str() + text.size() - driveText.size(), driveText.c_str()) == 0
                  : lstrcmpiA(text.c_str(), name.c_str()) == 0)
            return child;
    }
    return nullptr;
}

// Selects the folder as a user does, clicking through the tree from its drive, which lies one level
// below the tree's root item. The shell's own BFFM_SETSELECTION is not used: it finds each folder
// by comparing item lists that carry the folder's times, so a folder whose times changed since the
// tree listed it (the temporary folder, which other tests change all the time) is never found.
bool SelectInTree(HWND tree, const std::string &path)
{
    std::vector<std::string> parts;
    for (size_t start = 0; start < path.size();) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    auto root = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    if (!root || parts.empty())
        return false;
    HTREEITEM item = nullptr;
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    for (auto top = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD,
                                                             reinterpret_cast<LPARAM>(root)));
         top && !item; top = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT,
                                                                      reinterpret_cast<LPARAM>(top))))
        item = ChildItem(tree, top, parts[0]);
    for (size_t i = 1; item && i < parts.size(); ++i)
        item = ChildItem(tree, item, parts[i]);
    if (!item)
        return false;
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    return true;
}

// Runs inside the browser's own loop: waits for its window and tree, selects the folder in the
// tree and presses OK.
void CALLBACK BrowserTimer(HWND, UINT, UINT_PTR timer, DWORD)
{
    BrowseStep *step = browseStep;
    HWND browser = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindBrowser, reinterpret_cast<LPARAM>(&browser));
    bool late = GetTickCount() - step->started > 10000;
    if (!browser) {
        if (late)
            KillTimer(nullptr, timer);  // the test fails below: no browser was seen
        return;
    }
    if (!step->seen) {
        step->seen = true;
        RECT r;
        GetWindowRect(browser, &r);
        step->centred = r.left == (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2
                        && r.top == (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2;
        EnumChildWindows(browser, FindTitle, reinterpret_cast<LPARAM>(&step->titled));
    }
    if (step->select.empty() || late) {
        KillTimer(nullptr, timer);
        SendMessageA(browser, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    HWND tree = FindTree(browser);
    if (!tree || !SendMessageA(tree, TVM_GETCOUNT, 0, 0))
        return;  // the tree is still being filled
    if (!SelectInTree(tree, step->select) || SelectedItemText(tree).find(step->itemText) == std::string::npos)
        return;  // not there yet; try again at the next tick
    KillTimer(nullptr, timer);
    ClickButton(browser, IDOK);
}
}  // namespace

TEST(InstallDirDialog, BrowsingPutsTheChosenFolderInAsATarvikFolder)
{
    TempDir temp;
    std::string base = temp.Path();  // ends in a backslash
    for (const char *name : {"Apps", "TARVIK 2", "Tarv"})
        ASSERT_TRUE(CreateDirectoryA((base + name).c_str(), nullptr)) << name;
    const std::string noSlash = base.substr(0, base.size() - 1);
    const struct {
        std::string select, itemText, expected;
    } cases[] = {
        {noSlash + "\\Apps", "Apps", base + "Apps\\Tarvik"},
        {noSlash + "\\TARVIK 2", "TARVIK 2", base + "TARVIK 2"},
        {noSlash + "\\Tarv", "Tarv", base + "Tarv\\Tarvik"},
        {"C:\\", "C:", "C:\\Tarvik"},  // a drive root
        {"", "", "unchanged"},  // the browser cancelled
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("select " + (c.select.empty() ? std::string("nothing") : c.select));
        lstrcpyA(setupState.suggestedDir, "unchanged");
        BrowseStep step;
        step.select = c.select;
        step.itemText = c.itemText;
        std::string text;
        INT_PTR result = RunInstallTo([&](HWND dialog) {
            step.dialog = dialog;
            step.started = GetTickCount();
            browseStep = &step;
            SetTimer(nullptr, 0, 50, BrowserTimer);
            ClickButton(dialog, ID_BROWSE);  // returns once the browser has closed
            browseStep = nullptr;
            text = ItemText(dialog, ID_DESTPATH);
            EXPECT_TRUE(OkEnabled(dialog));
            ClickButton(dialog, IDCANCEL);
        });
        EXPECT_EQ(result, MSG_NOT_INSTALLED);
        EXPECT_TRUE(step.seen) << "no browser window owned by the dialog appeared";
        EXPECT_TRUE(step.centred) << "the browser is centred once initialised";
        EXPECT_TRUE(step.titled) << "the browser shows the title \"Install to:\"";
        EXPECT_EQ(text, c.expected);
    }
}
