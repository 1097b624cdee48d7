// Catches every message box shown on the test thread, records it and answers it from a script.
#ifndef TK_MSGBOX_RECORDER_H
#define TK_MSGBOX_RECORDER_H

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

enum class BoxIcon { None, Error, Question, Warning, Information };

struct RecordedBox {
    HWND owner = nullptr;
    std::string caption;
    std::string text;
    std::vector<int> buttons;            // control ids in creation order (IDOK, IDYES, ...)
    int defaultButton = 0;               // id of the button with the default style
    BoxIcon icon = BoxIcon::None;
};

// One recorder is installed for the whole test process (see test_main.cpp). A box that no
// script step answers fails the running test and is closed with its first button, so an
// unexpected box never hangs a test.
class MessageBoxRecorder {
public:
    // Answers the next box with this button id.
    void Answer(int buttonId);
    // Calls the step with the box while it is on screen; the step returns the button id to press.
    void AnswerWith(std::function<int(const RecordedBox &, HWND)> step);
    // The boxes shown since the last Take(), in order; clears the record.
    std::vector<RecordedBox> Take();
    // Forgets unanswered script steps and recorded boxes.
    void Clear();
    size_t PendingAnswers() const { return script.size(); }

    void Install();
    void Uninstall();

    static MessageBoxRecorder &Instance();

private:
    static LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK ReadTimer(HWND, UINT, UINT_PTR timer, DWORD);
    void OnActivate(HWND box);

    HHOOK hook = nullptr;
    std::deque<std::function<int(const RecordedBox &, HWND)>> script;
    std::vector<RecordedBox> boxes;
    std::vector<HWND> seen;
    std::vector<HWND> waiting;  // activated, not yet read
};

inline MessageBoxRecorder &Boxes() { return MessageBoxRecorder::Instance(); }

// Takes the record and expects exactly one box, owned by owner and showing text; the box for the
// caller's further checks (caption, buttons, icon), or an empty record when there was not one box.
RecordedBox TakeOneBox(HWND owner, const std::string &text);

// True when the window is a message box made by the system (its dialog procedure lies in user32).
bool IsSystemMessageBox(HWND window);
std::string WindowText(HWND window);

#endif
