/* The output path of an entry below the destination folder, and the creation of its file. Folders
   are scanned by ANSI character and stored names by OEM character, so that a trail byte with the
   value of a separator never counts as one. */
#include <string.h>

#include "unzip/engine.h"
#include "unzip/platform.h"
#include "unzip/unzip_state.h"
#include "unzip/zip_format.h"

/* Reserved device names are at most 7 characters long ("CONOUT$"). */
const int DEVICE_NAME_CHARS = 8;

/* The last character of a folder, or null when it is empty. */
static const char *LastFolderChar(const char *folder)
{
    const char *last = NULL;
    for (const char *p = folder; *p; p = PlatformNextFolderChar(p))
        last = p;
    return last;
}

int EndsInSeparator(const char *name, size_t length)
{
    const char *last = NULL;
    const char *end = name + length;
    for (const char *p = name; p < end; p = *p ? PlatformNextNameChar(p) : p + 1)
        last = p;
    return last && last < end && IsZipSeparator(*last);
}

/* Windows reads only what comes before the first dot or colon of a component, without the spaces
   that end it ("nul .txt", "COM1..."). */
int IsDeviceName(const char *component, size_t length)
{
    static const char *const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    size_t base = 0;
    while (base < length && component[base] != '.' && component[base] != ':')
        ++base;
    while (base > 0 && component[base - 1] == ' ')
        --base;
    if (base == 0 || base >= DEVICE_NAME_CHARS)
        return 0;
    char upper[DEVICE_NAME_CHARS];
    for (size_t i = 0; i < base; ++i) {
        char c = component[i];
        upper[i] = c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
    }
    upper[base] = '\0';
    for (const char *device : devices)
        if (strcmp(upper, device) == 0)
            return 1;
    return base == 4 && (memcmp(upper, "COM", 3) == 0 || memcmp(upper, "LPT", 3) == 0)
           && upper[3] >= '1' && upper[3] <= '9';
}

/* Whether any component of a stored name (OEM) names a device. */
static int HasDeviceComponent(const char *name)
{
    const char *component = name;
    for (const char *p = name;; p = PlatformNextNameChar(p)) {
        if (*p == '\0' || IsZipSeparator(*p)) {
            if (IsDeviceName(component, (size_t)(p - component)))
                return 1;
            if (*p == '\0')
                return 0;
            component = p + 1;
        }
    }
}

/* A kept folder part must stay below destDir: no drive or stream colon, no second leading
   separator (a UNC root), and no component made of dots alone beyond a single one (".." and
   the forms Windows trims to it). */
static int IsSafeKeptPath(const char *name)
{
    if (IsZipSeparator(name[0]))
        return 0;
    const char *component = name;
    for (const char *p = name;; p = PlatformNextNameChar(p)) {
        if (*p == ':')
            return 0;
        if (*p == '\0' || IsZipSeparator(*p)) {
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
    /* An empty destDir is the current folder: the path stays relative. */
    const char *destDir = s.options->destDir;
    int fits = AppendPath(path, &used, destDir);
    const char *lastDirChar = LastFolderChar(path);
    if (fits && lastDirChar && !IsZipSeparator(*lastDirChar))
        fits = AppendPath(path, &used, "\\");
    size_t destLength = used;
    const char *name;
    int safe = 1;
    if (s.options->keepPaths) {
        name = IsZipSeparator(s.entryName[0]) ? s.entryName + 1 : s.entryName;
        safe = IsSafeKeptPath(name);
    } else {
        /* A separator in front of the only component ("/X") does not make the path absolute. */
        name = LastComponent(s.entryName);
        while (IsZipSeparator(*name))
            ++name;
    }
    const char *leaf = LastComponent(name);
    int namesFile = leaf[0] != '\0';
    int device = s.options->keepPaths ? HasDeviceComponent(name) : IsDeviceName(name, strlen(name));
    s.leafOffset = fits ? destLength + (size_t)(leaf - name) : used;
    if (fits)
        fits = AppendPath(path, &used, name);
    if (s.leafOffset > used)
        s.leafOffset = used;
    memcpy(s.entryName, path, used + 1);  /* name pointed into entryName: used up before this */
    /* No trail byte has the value of a slash in the double-byte code pages: bytes will do. */
    for (char *p = s.entryName; *p; ++p)
        if (*p == '/')
            *p = '\\';
    /* A path that does not fit, would leave destDir, names a device or names no file is refused
       before anything is created. */
    if (!fits)
        FailRun(MSG_PATH_TOO_LONG, s.entryName);
    if (!safe)
        FailRun(MSG_UNSAFE_NAME, s.entryName);
    if (!namesFile || device)
        FailRun(MSG_CANT_CREATE_OUTPUT, s.entryName);
}

void RefuseLongName(void)
{
    /* A test run creates nothing, so it says what is wrong with the name alone. */
    FailRun(unzipState.testOnly ? MSG_NAME_TOO_LONG : MSG_PATH_TOO_LONG, unzipState.entryName);
}

const char *LastComponent(const char *name)
{
    /* After the last separator; one in the first position does not count. */
    const char *result = name;
    for (const char *p = name; *p; p = PlatformNextNameChar(p))
        if (p != name && IsZipSeparator(*p))
            result = p + 1;
    return result;
}

void CreateOutputFile(void)
{
    UnzipState &s = unzipState;
    memcpy(s.outputName, s.entryName, sizeof s.outputName);
    /* Only the last component is converted; destDir is ANSI already. The converted name is
       checked again: a conversion may turn a character into a letter. */
    PlatformOemToAnsi(s.outputName + s.leafOffset);
    if (IsDeviceName(s.outputName + s.leafOffset, strlen(s.outputName + s.leafOffset)))
        FailRun(MSG_CANT_CREATE_OUTPUT, s.entryName);
    PlatformCreateReason reason = PLATFORM_CREATED;
    s.outputFile = PlatformCreate(s.outputName, &reason);
    if (s.outputFile == PLATFORM_NO_FILE)
        FailRun(reason == PLATFORM_CREATE_OUTSIDE ? MSG_UNSAFE_NAME : MSG_CANT_CREATE_OUTPUT, s.entryName);
}
