// Makes a file truly unwritable under Wine: the immutable flag of the Unix file (chattr +i).
#ifndef TK_IMMUTABLE_FILE_H
#define TK_IMMUTABLE_FILE_H

#include <string>

// Sets or clears the flag on the file behind the Windows path; true when the file then refuses
// (or again accepts) an open for writing. Works on
// a disk file system (the prefix's drive C:, not tmpfs) and needs root, as the tests run. A test
// that sets it clears it again before it ends.
bool SetImmutable(const std::string &windowsPath, bool on);

#endif
