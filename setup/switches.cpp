// ReadLeadingSwitches: the switches at the start of the command line.
#include "setup/switches.h"

#include <string.h>

#include "common/names.h"
#include "unzip/unzip.h"

static const char *SkipSpaces(const char *p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

static int IsWordEnd(char c)
{
    return c == '\0' || c == ' ' || c == '\t';
}

// Copies the value that starts at p (quoted, or up to the next space) and returns the end of the
// word. A value longer than the buffer leaves it empty and sets *tooLong. Quotes and spaces are
// below every trail byte of a double-byte code page, so the scan may step by byte.
static const char *ReadValue(const char *p, char *value, int valueChars, int *tooLong)
{
    char end = ' ';
    if (*p == '"') {
        end = '"';
        ++p;
    }
    int length = 0;
    for (; *p && *p != end && !(end == ' ' && *p == '\t'); ++p) {
        if (length < valueChars)
            value[length] = *p;
        ++length;
    }
    if (end == '"' && *p == '"')
        ++p;
    *tooLong = length >= valueChars;
    value[*tooLong ? 0 : length] = '\0';
    return p;
}

// Keeps the first reason only: it names what to fix first.
static void SetError(LeadingSwitches *switches, const char *reason, const char *word)
{
    if (switches->error[0])
        return;
    char quoted[TK_PATH_CHARS];
    // The switch as typed, cut to what fits beside the reason.
    int length = 0;
    while (!IsWordEnd(word[length]) && length < 64)
        ++length;
    lstrcpynA(quoted, word, length + 1);
    wsprintfA(switches->error, "%s: %s", reason, quoted);
}

// NUL by the engine's device rule (any case, any extension, in any folder): the only device named
// "NUL...", since the rule has no other device of those three letters.
static int IsNulDevice(const char *path)
{
    const char *separator = FindLastSeparator(path);
    const char *last = separator ? separator + 1 : path;
    return IsDeviceName(last, strlen(last)) && _strnicmp(last, "NUL", 3) == 0;
}

// Reads the value of "/NAME=" at p (p past the "=") into value; records a missing value or one
// that does not fit under the switch's name.
static const char *ReadSwitchValue(const char *word, const char *p, char *value, LeadingSwitches *switches)
{
    int tooLong;
    const char *end = ReadValue(p, value, TK_PATH_CHARS, &tooLong);
    if (tooLong)
        SetError(switches, "Command line error: the value does not fit (at most 259 characters)", word);
    else if (!value[0])
        SetError(switches, "Command line error: the switch needs a value", word);
    return end;
}

const char *ReadLeadingSwitches(const char *commandLine, LeadingSwitches *switches)
{
    switches->silent = 0;
    switches->showUsage = 0;
    switches->installDir[0] = '\0';
    switches->logFile[0] = '\0';
    switches->error[0] = '\0';
    const char *p = SkipSpaces(commandLine ? commandLine : "");
    while (*p == '/') {
        const char *word = p;
        if ((p[1] == 'S' || p[1] == 's') && IsWordEnd(p[2])) {
            switches->silent = 1;
            p += 2;
        } else if (p[1] == '?' && IsWordEnd(p[2])) {
            switches->showUsage = 1;
            p += 2;
        } else if (_strnicmp(p, "/D=", 3) == 0) {
            p = ReadSwitchValue(word, p + 3, switches->installDir, switches);
        } else if (_strnicmp(p, "/LOG=", 5) == 0) {
            char name[TK_PATH_CHARS];
            p = ReadSwitchValue(word, p + 5, name, switches);
            switches->logFile[0] = '\0';
            if (name[0]) {
                // Absolute at once, so that a later change of the current folder cannot move the log.
                DWORD length = GetFullPathNameA(name, TK_PATH_CHARS, switches->logFile, NULL);
                if (length == 0 || length >= TK_PATH_CHARS) {
                    switches->logFile[0] = '\0';
                    SetError(switches, "Command line error: the value does not fit (at most 259 characters)", word);
                } else if (IsNulDevice(switches->logFile)) {
                    switches->logFile[0] = '\0';  // the administrator's way of asking for no log
                }
            }
        } else {
            SetError(switches, "Command line error: unknown switch", word);
            while (!IsWordEnd(*p))
                ++p;
        }
        p = SkipSpaces(p);
    }
    // A silent run takes nothing after the switches but "-argv0": an unquoted folder with a space
    // (/D=C:\Program Files\Tarvik) would otherwise install into C:\Program.
    if (*p && _memicmp(p, "-argv0", 6) != 0)
        SetError(switches, "Command line error: text after the switches does not begin with -argv0", p);
    return p;
}
