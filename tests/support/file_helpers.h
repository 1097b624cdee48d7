// Small file helpers of the Win32 tests: existence, the three file times, whole reads and writes,
// a tree removed or listed, a path with forward slashes, and the SZDD header of a file compressed
// by the old expand tools.
#ifndef TK_FILE_HELPERS_H
#define TK_FILE_HELPERS_H

#include <windows.h>

#include <map>
#include <string>

bool Exists(const std::string &path);

struct FileTimes {
    FILETIME creation, access, write;
};
// The file's three times; all zero when it cannot be opened. Any sharing, so that a file another
// process holds open can be looked at.
FileTimes TimesOf(const std::string &path);
// The last-write time; zero when the file cannot be read.
FILETIME WriteTime(const std::string &path);
// Sets the last-write time only; false when the file cannot be opened or the time not set.
bool SetWriteTime(const std::string &path, const FILETIME &time);
bool SameTime(const FILETIME &a, const FILETIME &b);
ULONGLONG FileTimeValue(const FILETIME &time);
// A time given in UTC.
FILETIME UtcTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second);

// Writes a file with the given bytes; returns false on failure.
bool WriteFileBytes(const std::string &path, const std::string &bytes);
// Reads a whole file; empty when it cannot be read.
std::string ReadFileBytes(const std::string &path);
// Removes a folder tree.
void RemoveTree(const std::string &folder);
// Everything in and below the folder by its name relative to it: "folder" for a folder, and for a
// file its size, last-write time, a hash of its bytes and its count of names (hard links). Two
// listings are equal exactly when no name, byte, time or link in the tree changed.
std::map<std::string, std::string> ListTree(const std::string &folder);
// The path with every backslash turned into a forward slash, as a user may type it.
std::string Slashed(std::string path);

// The 14-byte header of an SZDD file (the signature, the method 'A', the missing last character
// '_' and the expanded size, little-endian), as the old expand tools wrote it.
std::string SzddHeader(DWORD expandedSize);

#endif
