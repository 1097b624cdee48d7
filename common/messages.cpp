// LoadMessage and ShowMessage over the module's string table.
#include "common/messages.h"

#include <stdarg.h>
#include <string.h>

#include "setup/trace.h"

static HINSTANCE messageModule;
static const char *messageCaption;
static char resultBuffers[3][MESSAGE_BUFFER_CHARS];
static int nextBuffer;

void StartMessages(HINSTANCE module, const char *caption)
{
    messageModule = module;
    messageCaption = caption;
}

int ShowBox(HWND owner, const char *text, const char *caption, UINT style)
{
    Trace("Message box: %s", text);
    int answer = MessageBoxA(owner, text, caption, style);
    Trace("Message box answer: %d", answer);
    return answer;
}

static void ShowInternalError(const char *format, UINT id)
{
    char text[128];
    wsprintfA(text, format, (int)id);
    ShowBox(NULL, text, NULL, MB_ICONERROR);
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
        length += loaded - 1;
        ++id;
    }
}

int ShowLongMessage(HWND owner, UINT id, UINT style)
{
    return ShowBox(owner, LoadMessage(id), messageCaption, style);
}

int ShowMessage(HWND owner, UINT id, UINT style, ...)
{
    char format[TEMPLATE_BUFFER_CHARS];
    char text[FORMATTED_BUFFER_CHARS];
    if (LoadStringA(messageModule, id, format, sizeof format) <= 0)
        format[0] = '\0';  // every id the program passes exists; an unknown one shows an empty box
    va_list args;
    va_start(args, style);
    wvsprintfA(text, format, args);
    va_end(args);
    return ShowBox(owner, text, messageCaption, style);
}
