// The medium builder's calls of the system: folder listings, the test that a listed file is a plain
// file of its folder, exact last-write times, the DOS time of an entry, the stored form of a name,
// the folder that becomes the medium, and the signing command. medium_posix.cpp implements them
// natively, medium_win32.cpp with the Win32 API (ANSI names, as the setup sees them).
#ifndef TK_MEDIUM_PLATFORM_H
#define TK_MEDIUM_PLATFORM_H

#include <stdint.h>

#include <string>
#include <vector>

struct FolderItem {
    std::string name;
    bool isFolder = false;
    bool isRegularFile = false;
    bool isLink = false;  // natively: a symbolic link, not followed (the Win32 listing cannot tell)
    uint64_t size = 0;
};

// A last-write time in the file system's own resolution (nanoseconds natively, 100-ns units under
// Win32); two stamps are the same time exactly when their values are equal.
struct WriteStamp {
    int64_t value = 0;
};

// The stamp in the unit of a Windows file time, 100 ns, as the setup compares stamps (Wine drops
// what a native time has below that unit).
int64_t FileTimeUnits(const WriteStamp &stamp);

// Lists a folder (without "." and ".."); false with the system's reason in error.
bool ListFolder(const std::string &folder, std::vector<FolderItem> &items, std::string &error);
bool IsFolder(const std::string &path);
// Empty when the listed file is a plain file of the folder, whose bytes the archive may hold; else
// why it is not: natively a symbolic link or not a regular file (from the listing's lstat, so
// that nothing is opened: an open of a FIFO waits for a writer); in the Win32 build a handle that
// is not a disk file's, or a file whose final path lies outside the folder's own final path.
std::string PlainFileFault(const std::string &folder, const FolderItem &item);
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
// Runs the signing command on the file, {} standing for its path, and waits for it; true when it
// ran and exited with 0, else false with the reason. Natively /bin/sh -c COMMAND sh PATH with
// every {} replaced by "$1", so that the shell reads no character of the path; in the Win32 build
// the command line with every {} replaced by the path in double quotes.
bool RunSignCommand(const std::string &command, const std::string &path, std::string &error);
// Joins a folder and a name with the platform's separator.
std::string JoinPath(const std::string &folder, const std::string &name);
// The last error of the system as text.
std::string SystemError();

#endif
