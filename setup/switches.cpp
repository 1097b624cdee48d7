// ReadLeadingSwitches: the switches at the start of the command line.
#include "setup/switches.h"

#include <string.h>

static const char *SkipSpaces(const char *p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// Copies the value that starts at p (quoted, or up to the next space) and returns the end of the
// word. A value longer than the buffer leaves it empty. Quotes and spaces are below every trail
// byte of a double-byte code page, so the scan may step by byte.
static const char *ReadValue(const char *p, char *value, int valueChars)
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
    value[length < valueChars ? length : 0] = '\0';
    return p;
}

const char *ReadLeadingSwitches(const char *commandLine, LeadingSwitches *switches)
{
    switches->logFile[0] = '\0';
    const char *p = SkipSpaces(commandLine ? commandLine : "");
    while (_strnicmp(p, "/LOG=", 5) == 0) {
        char name[TK_PATH_CHARS];
        p = SkipSpaces(ReadValue(p + 5, name, TK_PATH_CHARS));
        switches->logFile[0] = '\0';
        if (name[0]) {
            // Absolute at once, so that a later change of the current folder cannot move the log.
            DWORD length = GetFullPathNameA(name, TK_PATH_CHARS, switches->logFile, NULL);
            if (length == 0 || length >= TK_PATH_CHARS)
                switches->logFile[0] = '\0';
        }
    }
    return p;
}
