// A folder of its own for a test, removed with everything in it at the end.
#ifndef TK_TEMP_DIR_H
#define TK_TEMP_DIR_H

#include <string>
#include <vector>

#include "tests/support/file_helpers.h"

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

#endif
