// Registry fixtures: a value saved and put back, and a key's DACL narrowed for the life of a test.
#ifndef TK_REGISTRY_FIXTURE_H
#define TK_REGISTRY_FIXTURE_H

#include <windows.h>

#include <string>
#include <vector>

// Remembers a value (or its absence) and puts it back at the end; Set and Remove change it meanwhile.
class SavedRegistryValue {
public:
    SavedRegistryValue(HKEY root, const std::string &key, const std::string &name);
    ~SavedRegistryValue();
    SavedRegistryValue(const SavedRegistryValue &) = delete;
    SavedRegistryValue &operator=(const SavedRegistryValue &) = delete;
    bool Set(const std::string &text);  // REG_SZ, the key created when missing
    void Remove();

private:
    HKEY root;
    std::string key, name;
    bool existed = false;
    bool keyExisted = false;  // otherwise Set makes the key, and the destructor removes it again
    DWORD type = 0;
    std::vector<BYTE> data;
};

// Reads a value as text; false when it does not exist.
bool ReadRegistryText(HKEY root, const std::string &key, const std::string &name, std::string *text);
bool RegistryKeyExists(HKEY root, const std::string &key);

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
