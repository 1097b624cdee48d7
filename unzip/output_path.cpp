/* The output path of an entry below the destination folder, and the creation of its file. */
#include <string.h>

#include "unzip/engine.h"
#include "unzip/platform.h"
#include "unzip/unzip_state.h"

static int IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

/* A kept folder part must stay below destDir: no drive or stream colon, no second leading
   separator (a UNC root), and no component made of dots alone beyond a single one (".." and
   the forms Windows trims to it). */
static int IsSafeKeptPath(const char *name)
{
    if (IsSeparator(name[0]))
        return 0;
    const char *component = name;
    for (const char *p = name;; ++p) {
        if (*p == ':')
            return 0;
        if (*p == '\0' || IsSeparator(*p)) {
            int dots = 0, others = 0;
            for (const char *q = component; q < p; ++q) {
                if (*q == '.')
                    ++dots;
                else if (*q != ' ')
                    ++others;
            }
            if (dots >= 2 && others == 0)
                return 0;
            if (*p == '\0')
                return 1;
            component = p + 1;
        }
    }
}

/* Appends text to path (length *used); returns 0 when it does not fit, keeping what fits. */
static int AppendPath(char *path, size_t *used, const char *text)
{
    size_t length = strlen(text);
    size_t room = UNZIP_PATH_CHARS - 1 - *used;
    size_t copied = length < room ? length : room;
    memcpy(path + *used, text, copied);
    *used += copied;
    path[*used] = '\0';
    return copied == length;
}

void BuildOutputPath(void)
{
    UnzipState &s = unzipState;
    char path[UNZIP_PATH_CHARS];
    size_t used = 0;
    path[0] = '\0';
    const char *destDir = s.options->destDir;
    int fits = AppendPath(path, &used, destDir);
    if (fits && used > 0 && !IsSeparator(path[used - 1]))
        fits = AppendPath(path, &used, "\\");
    const char *name;
    int safe = 1;
    if (s.options->keepPaths) {
        name = IsSeparator(s.entryName[0]) ? s.entryName + 1 : s.entryName;
        safe = IsSafeKeptPath(name);
    } else {
        name = LastComponent(s.entryName);
    }
    int namesFile = LastComponent(name)[0] != '\0';
    if (fits)
        fits = AppendPath(path, &used, name);
    memcpy(s.entryName, path, used + 1);  /* name pointed into entryName: used up before this */
    for (char *p = s.entryName; *p; ++p)
        if (*p == '/')
            *p = '\\';
    /* A path that does not fit, would leave destDir, or names no file is refused outright. */
    if (!fits || !safe || !namesFile)
        FailRun(MSG_CANT_CREATE_OUTPUT, s.entryName);
}

const char *LastComponent(const char *name)
{
    size_t length = strlen(name);
    for (size_t i = length; i-- > 1;)
        if (IsSeparator(name[i]))
            return name + i + 1;
    return name;
}

void CreateOutputFile(void)
{
    UnzipState &s = unzipState;
    memcpy(s.outputName, s.entryName, sizeof s.outputName);
    char *last = strrchr(s.outputName, '\\');
    PlatformOemToAnsi(last ? last + 1 : s.outputName);
    s.outputFile = PlatformCreate(s.outputName);
    if (s.outputFile == PLATFORM_NO_FILE)
        FailRun(MSG_CANT_CREATE_OUTPUT, s.entryName);
}
