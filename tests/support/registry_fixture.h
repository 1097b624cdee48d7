// Registry fixtures: keys made for a test and removed at its end, a value saved and put back, a
// key's DACL narrowed for the life of a test, and the helpers they share. Paths are walked one
// name at a time through handles, since Wine's ANSI registry calls take paths of at most 256
// characters.
#ifndef TK_REGISTRY_FIXTURE_H
#define TK_REGISTRY_FIXTURE_H

#include <windows.h>

#include <string>
#include <vector>

bool RegistryKeyExists(HKEY root, const std::string &key);
// Opens the key with the access given, one name at a time; null when that fails. The caller
// closes it (unless it is root itself, for an empty path).
HKEY OpenKeyPath(HKEY root, const std::string &key, REGSAM access = KEY_ALL_ACCESS);
// Deletes a key tree without the code under test (RegEnumKeyExA and RegDeleteKeyA).
void RemoveKeyTree(HKEY root, const std::string &key);
// The first key on the path that does not exist ("" when the whole path exists).
std::string FirstMissingKey(HKEY root, const std::string &key);
// Reads a value's raw bytes and type; false when it does not exist.
bool ReadRegistryValue(HKEY root, const std::string &key, const std::string &name, std::string *bytes,
                       DWORD *type = nullptr);
// Reads a value as text (up to its first NUL); false when it does not exist.
bool ReadRegistryText(HKEY root, const std::string &key, const std::string &name, std::string *text);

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

// Remembers a value (or its absence) and puts it back at the end; Set and Remove change it
// meanwhile. When the value's key was missing, the topmost key missing then goes at the end with
// everything below it (what the test and the code under test made there).
class SavedRegistryValue {
public:
    SavedRegistryValue(HKEY root, const std::string &key, const std::string &name);
    ~SavedRegistryValue();
    SavedRegistryValue(const SavedRegistryValue &) = delete;
    SavedRegistryValue &operator=(const SavedRegistryValue &) = delete;
    bool Set(const std::string &text);  // REG_SZ, the key created when missing
    bool SetRaw(DWORD valueType, const std::string &bytes);
    void Remove();

private:
    HKEY root;
    std::string key, name;
    bool existed = false;
    std::string missingKey;  // the topmost key of the path that did not exist, or ""
    DWORD type = 0;
    std::string data;
};

// Gives a key a DACL that grants Everyone only the rights (none: an empty DACL), and puts the old
// DACL back at the end. Wine keeps such a DACL only while its wineserver runs, so a test that sets
// one keeps running (and the server with it) until it is restored.
class NarrowedKeyDacl {
public:
    NarrowedKeyDacl(HKEY root, const std::string &key, DWORD everyoneRights);
    ~NarrowedKeyDacl();
    NarrowedKeyDacl(const NarrowedKeyDacl &) = delete;
    NarrowedKeyDacl &operator=(const NarrowedKeyDacl &) = delete;
    bool Applied() const { return applied; }

private:
    HKEY key = nullptr;
    std::vector<BYTE> saved;
    bool applied = false;
};

#endif
