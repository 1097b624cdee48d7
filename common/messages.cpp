// LoadMessage and ShowFormattedMessage over the module's string table.
#include "common/messages.h"

#include <stdarg.h>
#include <string.h>

#include "progress/progress_dlg.h"
#include "setup/exit_codes.h"
#include "setup/setup_state.h"
#include "setup/trace.h"

// Text comes from the string table of the module given to StartMessages, and boxes go out through
// ShowMessageBox, which traces them, records the id and either shows them or takes the silent
// answer. ShowMessage formats one string with its arguments, while ShowLongMessage shows what
// LoadMessage joins, unformatted. The module, caption, silent flag and last id are unguarded
// statics shared by these functions.
static HINSTANCE messageModule;
static const char *messageCaption;
static char resultBuffers[3][MESSAGE_BUFFER_CHARS];
// Runs 0, 1, 2, 0, so a fourth LoadMessage call overwrites the text returned by the first.
static int nextBuffer;

void StartMessages(HINSTANCE module, const char *caption)
{
    messageModule = module;
    messageCaption = caption;
}

static char lastBoxText[MESSAGE_BUFFER_CHARS];

const char *LastBoxText()
{
    return lastBoxText;
}

// The buttons of each box type, and the answer a silent run takes: the one that changes nothing.
static const struct {
    UINT type;
    const char *buttons;
    int silentAnswer;
    const char *answerName;
} BoxTypes[] = {
    {MB_OK, "OK", IDOK, "OK"},
    {MB_OKCANCEL, "OK Cancel", IDCANCEL, "Cancel"},
    {MB_ABORTRETRYIGNORE, "Abort Retry Ignore", IDABORT, "Abort"},
    {MB_YESNOCANCEL, "Yes No Cancel", IDCANCEL, "Cancel"},
    {MB_YESNO, "Yes No", IDNO, "No"},
    {MB_RETRYCANCEL, "Retry Cancel", IDCANCEL, "Cancel"},
    {MB_CANCELTRYCONTINUE, "Cancel Try Continue", IDCANCEL, "Cancel"},
};

int ShowMessageText(HWND owner, UINT id, const char *text, const char *caption, UINT style)
{
    lstrcpynA(lastBoxText, text, MESSAGE_BUFFER_CHARS);
    // A box over the progress dialog finds the name of the file it is about on the name line.
    if (owner && owner == setupState.progressDialog)
        ShowPendingName(owner);
    int type = 0;  // an unknown type shows as MB_OK does
    for (int i = 0; i < (int)(sizeof BoxTypes / sizeof BoxTypes[0]); ++i)
        if (BoxTypes[i].type == (style & MB_TYPEMASK))
            type = i;
    Trace("Message box: %s", text);
    Trace("Message box id: %u, buttons: %s", id, BoxTypes[type].buttons);
    // A reader of the log looks for these first.
    if ((style & MB_ICONMASK) == MB_ICONERROR)
        Trace("Message box icon: error");
    else if ((style & MB_ICONMASK) == MB_ICONWARNING)
        Trace("Message box icon: warning");
    if (IsSilentRun()) {
        Trace("Message box not shown (silent), answer taken: %s", BoxTypes[type].answerName);
        Trace("Message box answer: %d", BoxTypes[type].silentAnswer);
        FlushTraceLog();
        return BoxTypes[type].silentAnswer;
    }
    // Durable while the box waits: a run killed at a box leaves the box in its log.
    FlushTraceLog();
    int answer = MessageBoxA(owner, text, caption, style);
    Trace("Message box answer: %d", answer);
    FlushTraceLog();
    return answer;
}

int ShowPlainText(HWND owner, const char *text, const char *caption, UINT style)
{
    return ShowMessageText(owner, 0, text, caption, style);
}

static void ShowInternalError(const char *format, UINT id)
{
    char text[128];
    wsprintfA(text, format, (int)id);
    ShowPlainText(NULL, text, NULL, MB_ICONERROR);
}

const char *LoadMessage(UINT id)
{
    char *result = resultBuffers[nextBuffer];
    nextBuffer = (nextBuffer + 1) % 3;
    result[0] = '\0';

    char fragment[FRAGMENT_BUFFER_CHARS];
    int length = 0;
    for (;;) {
        int loaded = LoadStringA(messageModule, id, fragment, sizeof fragment);
        if (loaded <= 0) {
            // Fragments already joined stay terminated in the buffer, so the caller gets a
            // shortened or empty text, not null.
            ShowInternalError("Internal error: string resource not found: %d", id);
            return result;
        }
        // The fragment's own length counts, its leading "!" included.
        if (length + loaded > MESSAGE_MAX_CHARS) {
            ShowInternalError("Internal error: string resource too long: %d", id);
            return result;
        }
        if (fragment[0] != '!') {
            memcpy(result + length, fragment, loaded + 1);
            return result;
        }
        memcpy(result + length, fragment + 1, loaded);  // drops the "!", keeps the terminator
        // For "!abc" loaded is 4 but 3 characters were kept, so the next fragment overwrites the
        // terminator just copied.
        length += loaded - 1;
        ++id;
    }
}

int ShowJoinedMessage(HWND owner, UINT id, UINT style)
{
    return ShowMessageText(owner, id, LoadMessage(id), messageCaption, style);
}

int ShowFormattedMessage(HWND owner, UINT id, UINT style, ...)
{
    char format[TEMPLATE_BUFFER_CHARS];
    char text[FORMATTED_BUFFER_CHARS];
    if (LoadStringA(messageModule, id, format, sizeof format) <= 0)
        format[0] = '\0';  // every id the program passes exists; an unknown one shows an empty box
    va_list args;
    va_start(args, style);
    wvsprintfA(text, format, args);
    va_end(args);
    return ShowMessageText(owner, id, text, messageCaption, style);
}
