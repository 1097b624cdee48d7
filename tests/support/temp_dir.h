// A folder of its own for a test, removed with everything in it at the end.
#ifndef TK_TEMP_DIR_H
#define TK_TEMP_DIR_H

#include <map>
#include <string>
#include <vector>

class TempDir {
public:
    // A folder of the test's own in the temporary folder, or in parent (slash form) when one is given.
    explicit TempDir(const std::string &parent = "");
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    // The folder with a trailing backslash.
    const std::string &Path() const { return path; }
    std::string operator/(const std::string &name) const { return path + name; }

private:
    std::string path;
};

// The folders that TempDir objects of this process made and that are still there: those of living
// objects, and any that an ended object could not remove. Empty between tests.
std::vector<std::string> TempFoldersLeft();

// Writes a file with the given bytes; returns false on failure.
bool WriteFileBytes(const std::string &path, const std::string &bytes);
// Reads a whole file; empty when it cannot be read.
std::string ReadFileBytes(const std::string &path);
// Removes a folder tree.
void RemoveTree(const std::string &folder);
// The path with every backslash turned into a forward slash, as a user may type it.
std::string Slashed(std::string path);
// Everything in and below the folder by its name relative to it: "folder" for a folder, and for a
// file its size, last-write time and a hash of its bytes. Two listings are equal exactly when no
// name, byte or time in the tree changed.
std::map<std::string, std::string> ListTree(const std::string &folder);

#endif
