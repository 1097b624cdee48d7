// DeleteKeyTree and RemoveShellRegistration: the shell extension's keys under HKEY_CLASSES_ROOT.
#include "shellext/registration.h"

#ifndef TK_SHELLEXT_CLSID
#error TK_SHELLEXT_CLSID (the build setting of the class identifiers) is not defined
#endif

// The first of the eight class identifiers; the others differ in the last digit of its first
// group, which sits right before the first dash.
static const char classIdFamily[] = TK_SHELLEXT_CLSID;
const int CLASS_ID_DIGIT_INDEX = 8;
static_assert(sizeof classIdFamily == 39, "a class identifier in braces has 38 characters");

// The class keys are deleted in this order of that digit.
static const char classDigits[8] = {'4', '5', '6', '7', '0', '1', '2', '3'};

static const char *const handlerKeys[] = {
    "Tarvik\\shellex\\DropHandler",
    "Directory\\shellex\\DragDropHandlers\\Tarvik",
    "Drive\\shellex\\DragDropHandlers\\Tarvik",
    "Folder\\shellex\\DragDropHandlers\\Tarvik",
    "*\\shellex\\ContextMenuHandlers\\Tarvik",
    "Folder\\shellex\\ContextMenuHandlers\\Tarvik",
    "Directory\\shellex\\ContextMenuHandlers\\Tarvik",
    // The info-tip handler of ".ZIP" files (the shell's IQueryInfo interface).
    ".ZIP\\ShellEx\\{00021500-0000-0000-c000-000000000046}",
};

LONG DeleteKeyTree(HKEY root, const char *subkey)
{
    HKEY key;
    LONG status = RegOpenKeyExA(root, subkey, 0, KEY_ALL_ACCESS, &key);
    if (status != ERROR_SUCCESS)
        return status;
    int subkeyLength = lstrlenA(subkey);
    for (;;) {
        // Always child number 0: each deleted child moves the next one to the front.
        char name[REG_PATH_CHARS];
        if (RegEnumKeyA(key, 0, name, sizeof name) != ERROR_SUCCESS) {
            status = RegDeleteKeyA(root, subkey);
            break;
        }
        char child[REG_PATH_CHARS];
        if (subkeyLength + 1 + lstrlenA(name) >= REG_PATH_CHARS) {
            status = ERROR_FILENAME_EXCED_RANGE;  // the child's path does not fit: keep this branch
            break;
        }
        wsprintfA(child, "%s\\%s", subkey, name);
        status = DeleteKeyTree(root, child);
        if (status != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(key);
    return status;
}

int RemoveShellRegistration()
{
    for (char digit : classDigits) {
        char classId[sizeof classIdFamily];
        lstrcpyA(classId, classIdFamily);
        classId[CLASS_ID_DIGIT_INDEX] = digit;
        char path[REG_PATH_CHARS];
        wsprintfA(path, "CLSID\\%s", classId);
        DeleteKeyTree(HKEY_CLASSES_ROOT, path);
    }
    for (const char *handler : handlerKeys)
        DeleteKeyTree(HKEY_CLASSES_ROOT, handler);
    return 1;
}
