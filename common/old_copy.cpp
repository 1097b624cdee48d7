// HasNo16BitCopy: the probe for the 16-bit version of the product in a folder.
#include "common/old_copy.h"

#include <windows.h>

#include "common/files.h"
#include "common/names.h"
#include "common/product.h"
#include "setup/setup_state.h"
#include "setup/trace.h"

bool HasNo16BitCopy(const char *folder)
{
    Trace("Checking for a 16 bit Tarvik file in %s", folder);
    char path[FOLDER_FILE_CHARS];
    // Callers pass folders of at most 259 characters; a longer text cannot name a folder.
    if (lstrlenA(folder) >= TK_PATH_CHARS) {
        Trace("No 16 bit Tarvik file found");
        return true;
    }
    lstrcpyA(path, folder);
    if (path[0] == '\0') {
        Trace("No 16 bit Tarvik file found");
        return true;
    }
    EnsureTrailingSlash(path);
    lstrcatA(path, OLD_PROGRAM_FILE);
    WIN32_FIND_DATAA data;
    if (!FileExists(path, &data)) {
        Trace("No 16 bit Tarvik file found");
        return true;
    }
    Trace("16 bit Tarvik file found");
    return false;
}
