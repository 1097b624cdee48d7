// ReadLeadingSwitches: the switches at the start of the command line.
#include "setup/switches.h"

#include <string.h>

#include "common/names.h"
#include "common/product.h"
#include "unzip/unzip.h"

static const char *SkipSpaces(const char *p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

static bool IsWordEnd(char c)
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

// Keeps the first reason only: it names what to fix first. The word as typed follows the reason,
// then the hint, which says what to do about it.
static void SetError(LeadingSwitches *switches, const char *reason, const char *word, const char *hint = "")
{
    if (switches->error[0])
        return;
    char quoted[TK_PATH_CHARS];
    // The switch as typed, cut to what fits beside the reason.
    int length = 0;
    while (!IsWordEnd(word[length]) && length < 64)
        ++length;
    lstrcpynA(quoted, word, length + 1);
    wsprintfA(switches->error, "%s: %s%s", reason, quoted, hint);
}

// NUL by the engine's device rule (any case, any extension, in any folder): the only device named
// "NUL...", since the rule has no other device of those three letters.
static bool IsNulDevice(const char *path)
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

// Whether a word beginning with "/" or "-argv0" comes anywhere after p.
static int SwitchFollows(const char *p)
{
    for (; *p; ++p)
        if ((*p == ' ' || *p == '\t') && (p[1] == '/' || _strnicmp(p + 1, "-argv0", 6) == 0))
            return 1;
    return 0;
}

// The folder of /D= or /DIR= at p (past the "="). Unquoted and with no switch after it, it is the
// rest of the line, trailing spaces cut, so that /S /D=C:\Program Files\Tarvik given last
// installs where it says; otherwise it ends at the first space.
static const char *ReadFolderValue(const char *word, const char *p, LeadingSwitches *switches)
{
    if (*p == '"' || SwitchFollows(p))
        return ReadSwitchValue(word, p, switches->installDir, switches);
    const char *end = p + strlen(p);
    while (end > p && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    if (end - p >= TK_PATH_CHARS) {
        switches->installDir[0] = '\0';
        SetError(switches, "Command line error: the value does not fit (at most 259 characters)", word);
    } else {
        lstrcpynA(switches->installDir, p, (int)(end - p) + 1);
        if (!switches->installDir[0])
            SetError(switches, "Command line error: the switch needs a value", word);
    }
    return p + strlen(p);
}

// The first word outside double quotes, before a word "-argv0", that begins with /LOG= (any
// case), wherever it stands: the log is opened before the rest of the line is judged, so that a
// mistyped line still leaves a log that says what is wrong. Null without one.
static const char *FindLogSwitch(const char *p)
{
    int quoted = 0, wordStart = 1;
    for (; *p; ++p) {
        if (wordStart && !quoted) {
            if (_strnicmp(p, "-argv0", 6) == 0)
                return NULL;
            if (_strnicmp(p, "/LOG=", 5) == 0)
                return p;
        }
        if (*p == '"')
            quoted = !quoted;
        wordStart = !quoted && (*p == ' ' || *p == '\t');
    }
    return NULL;
}

static void ReadLogSwitch(const char *word, LeadingSwitches *switches)
{
    char name[TK_PATH_CHARS];
    ReadSwitchValue(word, word + 5, name, switches);
    if (!name[0])
        return;
    // Absolute at once, so that a later change of the current folder cannot move the log.
    DWORD length = GetFullPathNameA(name, TK_PATH_CHARS, switches->logFile, NULL);
    if (length == 0 || length >= TK_PATH_CHARS) {
        switches->logFile[0] = '\0';
        SetError(switches, "Command line error: the value does not fit (at most 259 characters)", word);
    } else if (IsNulDevice(switches->logFile)) {
        switches->logFile[0] = '\0';  // the administrator's way of asking for no log
    }
}

// Whether the word at p is exactly name (any case).
static bool IsWord(const char *p, const char *name)
{
    size_t length = strlen(name);
    return _strnicmp(p, name, length) == 0 && IsWordEnd(p[length]);
}

const char *ReadLeadingSwitches(const char *commandLine, LeadingSwitches *switches)
{
    switches->silent = 0;
    switches->showUsage = 0;
    switches->installDir[0] = '\0';
    switches->logFile[0] = '\0';
    switches->error[0] = '\0';
    const char *p = SkipSpaces(commandLine ? commandLine : "");
    if (const char *log = FindLogSwitch(p))
        ReadLogSwitch(log, switches);
    // The names other installers use are accepted beside the program's own: /SILENT and
    // /VERYSILENT as /S, /DIR= as /D=, /HELP as /?. /SUPPRESSMSGBOXES and /NORESTART ask for
    // nothing more here: a silent run shows no box, and nothing ever needs a restart.
    int folderCut = 0;  // the last /D= ended at a space that was not before a switch
    while (*p == '/') {
        const char *word = p;
        folderCut = 0;
        if (IsWord(p, "/S") || IsWord(p, "/SILENT") || IsWord(p, "/VERYSILENT")) {
            switches->silent = 1;
        } else if (IsWord(p, "/?") || IsWord(p, "/HELP")) {
            switches->showUsage = 1;
        } else if (IsWord(p, "/SUPPRESSMSGBOXES") || IsWord(p, "/NORESTART")) {
        } else if (_strnicmp(p, "/D=", 3) == 0 || _strnicmp(p, "/DIR=", 5) == 0) {
            const char *value = p + (p[2] == '=' ? 3 : 5);
            p = ReadFolderValue(word, value, switches);
            folderCut = *value != '"' && *p != '\0';
        } else if (_strnicmp(p, "/LOG=", 5) == 0) {
            char ignored[TK_PATH_CHARS];
            int tooLong;
            p = ReadValue(p + 5, ignored, TK_PATH_CHARS, &tooLong);  // only the first /LOG= counts
        } else if (IsWord(p, "/D") || IsWord(p, "/DIR") || IsWord(p, "/LOG")) {
            SetError(switches, "Command line error: the switch takes its value after an equals sign", word,
                     " (as in /D=FOLDER or /LOG=FILE)");
        } else {
            char hint[64];
            wsprintfA(hint, " (%s /? lists the switches)", SETUP_PROGRAM_NAME);
            SetError(switches, "Command line error: unknown switch", word, hint);
        }
        if (p == word)  // a switch without a value: on to its end
            while (!IsWordEnd(*p))
                ++p;
        p = SkipSpaces(p);
    }
    // A silent run takes nothing after the switches but "-argv0": a folder cut at a space would
    // otherwise install into the part before it.
    if (*p && _memicmp(p, "-argv0", 6) != 0) {
        if (folderCut)
            SetError(switches, "Command line error: the folder after /D= holds a space before", p,
                     ": put it in double quotes, or give /D= last");
        else
            SetError(switches, "Command line error: this is neither a switch nor -argv0 FILE", p,
                     " (a value with a space needs double quotes)");
    }
    return p;
}
