// Registry keys made for a test and removed again at its end, with everything the test put below.
#ifndef TK_REG_KEYS_H
#define TK_REG_KEYS_H

#include <windows.h>

#include <string>
#include <vector>

// Deletes a key tree without the code under test (RegEnumKeyExA and RegDeleteKeyA).
void RemoveKeyTree(HKEY root, const std::string &path);
bool KeyExists(HKEY root, const std::string &path);
// Opens the key with all access one name at a time; null when that fails. The caller closes it.
HKEY OpenKeyPath(HKEY root, const std::string &path);

// Creates keys on request and, when it goes, removes the topmost key of each path that did not
// exist before, so that keys the machine had stay and everything the test made goes.
class TestKeys {
public:
    explicit TestKeys(HKEY root) : root(root) {}
    ~TestKeys();
    TestKeys(const TestKeys &) = delete;
    TestKeys &operator=(const TestKeys &) = delete;
    // Creates the key and any missing parents; a value "Data" is set in it so it is not empty.
    bool Create(const std::string &path);

private:
    HKEY root;
    std::vector<std::string> created;  // topmost keys this object made
};

// While it lives, the key's DACL grants Everyone only reading, so it cannot be opened for writing
// or deleted; afterwards the key has no DACL again (full access), as the test's keys had.
class ReadOnlyKey {
public:
    ReadOnlyKey(HKEY root, const std::string &path);
    ~ReadOnlyKey();
    ReadOnlyKey(const ReadOnlyKey &) = delete;
    ReadOnlyKey &operator=(const ReadOnlyKey &) = delete;
    bool Applied() const { return applied; }

private:
    HKEY key = nullptr;
    bool applied = false;
};

#endif
