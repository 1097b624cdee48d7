// The medium builder's file-system calls: folder listings, exact last-write times, the DOS time of
// an entry, the stored form of a name, and the folder that becomes the medium. medium_posix.cpp
// implements them natively, medium_win32.cpp with the Win32 API (ANSI names, as the setup sees them).
#ifndef TK_MEDIUM_PLATFORM_H
#define TK_MEDIUM_PLATFORM_H

#include <stdint.h>

#include <string>
#include <vector>

struct FolderItem {
    std::string name;
    bool isFolder = false;
    bool isRegularFile = false;
    uint64_t size = 0;
};

// A last-write time in the file system's own resolution (nanoseconds natively, 100-ns units under
// Win32); two stamps are the same time exactly when their values are equal.
struct WriteStamp {
    int64_t value = 0;
};

// Lists a folder (without "." and ".."); false with the system's reason in error.
bool ListFolder(const std::string &folder, std::vector<FolderItem> &items, std::string &error);
bool IsFolder(const std::string &path);
bool PathExists(const std::string &path);
bool GetWriteStamp(const std::string &path, WriteStamp &stamp);
// Sets the last-write (and last-access) time of a file to the stamp, every unit of it.
bool SetWriteStamp(const std::string &path, const WriteStamp &stamp);
// The file's last-write time as a DOS date and time in local time.
void GetDosDateTime(const std::string &path, uint16_t &dosDate, uint16_t &dosTime);
// The name as the archive stores it (the OEM code page, which the setup reads); false when the
// name cannot be stored so that it comes back unchanged, with the reason in error.
bool StoredName(const std::string &name, std::string &stored, std::string &error);
// Compares two file names as the setup's file system does: without regard to case.
bool SameFileName(const std::string &a, const std::string &b);
// Creates a new empty folder beside path (same parent), named after it.
bool MakeFolderBeside(const std::string &path, std::string &made, std::string &error);
// Removes a folder and the files in it (the builder's folders hold no sub-folders).
void RemoveFlatFolder(const std::string &folder);
// Renames a folder; false with the reason when it fails.
bool RenameFolder(const std::string &from, const std::string &to, std::string &error);
// Joins a folder and a name with the platform's separator.
std::string JoinPath(const std::string &folder, const std::string &name);
// The last error of the system as text.
std::string SystemError();

#endif
