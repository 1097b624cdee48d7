// The shell extension's registrations under HKEY_CLASSES_ROOT and their deletion.
#ifndef TK_REGISTRATION_H
#define TK_REGISTRATION_H

#include <windows.h>

// Key paths and subkey names are handled in buffers of this many bytes, the NUL included.
const int REG_PATH_CHARS = 512;

// Deletes the key with everything below it, deepest first; stops at the first failure and
// returns its status (ERROR_SUCCESS when the key is gone). A child whose path would not fit
// REG_PATH_CHARS fails with ERROR_FILENAME_EXCED_RANGE and leaves the key and its parents.
LONG DeleteKeyTree(HKEY root, const char *subkey);
// Deletes the eight class keys and the eight handler keys of the shell extension, ignoring
// failures key by key. Always 1.
int RemoveShellRegistration();

#endif
