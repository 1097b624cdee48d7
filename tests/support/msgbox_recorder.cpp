// The message-box recorder: a thread-local WH_CBT hook that sees the real box as it is activated.
#include "tests/support/msgbox_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>

// Three stages take a message box from activation to answer. CbtHook spots a system box on the
// hooked thread and queues its handle, ReadTimer waits until the box is visible, and OnActivate
// reads its controls, runs the next script step and posts the chosen button. They share the single
// recorder from Instance(), since the hook and timer callbacks carry no object pointer. Steps are
// used up in the order they were added, so a step must be in place before its box is read.
// TakeOneBox checks the finished record on the test's behalf.
std::string WindowText(HWND window)
{
    char text[2048];
    text[0] = '\0';
    GetWindowTextA(window, text, sizeof text);
    return text;
}

static bool AddressInModule(void *address, const char *moduleName)
{
    HMODULE module = GetModuleHandleA(moduleName);
    if (!module)
        return false;
    // A module handle is the module's load address, so its PE headers give the size of the image.
    // The range is half-open: with base 0x10000 and size 0x3000, 0x12FFF is inside and 0x13000 is
    // not.
    auto base = reinterpret_cast<BYTE *>(module);
    auto dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
    auto nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    auto p = static_cast<BYTE *>(address);
    return p >= base && p < base + nt->OptionalHeader.SizeOfImage;
}

bool IsSystemMessageBox(HWND window)
{
    // Ordinary dialogs share the class #32770, so the class only rules windows out and the dialog
    // procedure's address decides. A longer class name is cut to 15 characters and still cannot
    // match.
    char className[16];
    if (!GetClassNameA(window, className, sizeof className) || lstrcmpA(className, "#32770") != 0)
        return false;
    // The W form: the A form may hand back a thunk for a Unicode dialog procedure.
    void *proc = reinterpret_cast<void *>(GetWindowLongPtrW(window, DWLP_DLGPROC));
    return proc && AddressInModule(proc, "user32.dll");
}

static BoxIcon IconOf(HWND box)
{
    // The system box shows its icon in static control 1088 (0x440).
    HWND iconControl = GetDlgItem(box, 0x440);
    if (!iconControl)
        return BoxIcon::None;
    HICON icon = reinterpret_cast<HICON>(SendMessageA(iconControl, STM_GETICON, 0, 0));
    if (!icon)
        return BoxIcon::None;
    // System icons loaded with a null instance are shared, so the same icon gives the same handle
    // and comparing handles is enough.
    if (icon == LoadIconA(nullptr, IDI_HAND)) return BoxIcon::Error;
    if (icon == LoadIconA(nullptr, IDI_QUESTION)) return BoxIcon::Question;
    if (icon == LoadIconA(nullptr, IDI_EXCLAMATION)) return BoxIcon::Warning;
    if (icon == LoadIconA(nullptr, IDI_ASTERISK)) return BoxIcon::Information;
    return BoxIcon::None;
}

MessageBoxRecorder &MessageBoxRecorder::Instance()
{
    static MessageBoxRecorder recorder;
    return recorder;
}

void MessageBoxRecorder::Install()
{
    // A second hook would overwrite the handle of the first, which could then no longer be
    // removed.
    if (!hook)
        hook = SetWindowsHookExA(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
}

void MessageBoxRecorder::Uninstall()
{
    if (hook)
        UnhookWindowsHookEx(hook);
    hook = nullptr;
}

void MessageBoxRecorder::Answer(int buttonId)
{
    script.push_back([buttonId](const RecordedBox &, HWND) { return buttonId; });
}

void MessageBoxRecorder::AnswerWith(std::function<int(const RecordedBox &, HWND)> step)
{
    script.push_back(std::move(step));
}

std::vector<RecordedBox> MessageBoxRecorder::Take()
{
    std::vector<RecordedBox> taken;
    taken.swap(boxes);
    return taken;
}

// Boxes in waiting stay queued, so one activated before this call is still read later, against the
// script of that moment.
void MessageBoxRecorder::Clear()
{
    script.clear();
    boxes.clear();
    seen.clear();
}

// A box can be activated before its dialog procedure has filled it in (a task-modal box is), so
// it is read and answered from a timer of the box's own modal loop once it is visible.
void CALLBACK MessageBoxRecorder::ReadTimer(HWND, UINT, UINT_PTR timer, DWORD)
{
    MessageBoxRecorder &self = Instance();
    for (size_t i = 0; i < self.waiting.size();) {
        HWND window = self.waiting[i];
        if (!IsWindow(window)) {
            self.waiting.erase(self.waiting.begin() + i);
        } else if (IsWindowVisible(window)) {
            // Taken out before OnActivate runs: a script step may pump messages, and a nested tick
            // would otherwise read the same box again.
            self.waiting.erase(self.waiting.begin() + i);
            self.OnActivate(window);
        } else {
            ++i;
        }
    }
    // Each newly seen box starts a timer of its own, and any of them may serve the whole queue.
    // Each ends itself on a tick that leaves the queue empty.
    if (self.waiting.empty())
        KillTimer(nullptr, timer);
}

LRESULT CALLBACK MessageBoxRecorder::CbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    MessageBoxRecorder &self = Instance();
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wParam);
        if (IsSystemMessageBox(window)
            && std::find(self.seen.begin(), self.seen.end(), window) == self.seen.end()) {
            // A box that loses and regains activation is reported again; without this entry it
            // would use up a second script step.
            self.seen.push_back(window);
            self.waiting.push_back(window);
            SetTimer(nullptr, 0, 10, ReadTimer);
        }
    } else if (code == HCBT_DESTROYWND) {
        // Windows reuses handles, so a destroyed window must be forgotten or a later box with the
        // same handle would be ignored.
        HWND window = reinterpret_cast<HWND>(wParam);
        self.seen.erase(std::remove(self.seen.begin(), self.seen.end(), window), self.seen.end());
    }
    return CallNextHookEx(self.hook, code, wParam, lParam);
}

void MessageBoxRecorder::OnActivate(HWND window)
{
    RecordedBox box;
    box.owner = GetWindow(window, GW_OWNER);
    box.caption = WindowText(window);
    box.text = WindowText(GetDlgItem(window, 0xFFFF));
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[16];
        GetClassNameA(child, className, sizeof className);
        if (lstrcmpiA(className, "Button") != 0)
            continue;
        int id = GetDlgCtrlID(child);
        box.buttons.push_back(id);
        if ((GetWindowLongA(child, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON)
            box.defaultButton = id;
    }
    box.icon = IconOf(window);

    int answer;
    if (script.empty()) {
        ADD_FAILURE() << "unexpected message box \"" << box.caption << "\": " << box.text;
        answer = box.buttons.empty() ? IDOK : box.buttons.front();
    } else {
        // Removed from the script before it is called, so a step that opens another box or adds
        // answers works on the remaining steps.
        auto step = std::move(script.front());
        script.pop_front();
        answer = step(box, window);
    }
    boxes.push_back(box);
    // Posted, so the box finishes its initialisation and then ends with this button.
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, answer)));
}

RecordedBox TakeOneBox(HWND owner, const std::string &text)
{
    std::vector<RecordedBox> boxes = Boxes().Take();
    // Take() has already emptied the record, so a failure here does not carry over into the next
    // check.
    if (boxes.size() != 1) {
        std::string shown;
        for (const RecordedBox &box : boxes)
            shown += "\n  \"" + box.text + "\"";
        ADD_FAILURE() << "expected one box \"" << text << "\", got " << boxes.size() << shown;
        return {};
    }
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].owner, owner) << "the owner of \"" << text << "\"";
    return boxes[0];
}
