// Registry fixtures: test keys, saved values and narrowed DACLs, each undone by its destructor.
#include "tests/support/registry_fixture.h"

#include <aclapi.h>
#include <gtest/gtest.h>

namespace {
// Path-based helpers come first, and three fixture classes build on them to undo registry changes
// in their destructors. WalkPath opens or creates a path through one handle per name, and CloseKey
// releases its result without closing the caller's root. FirstMissingKey must run before anything
// is created, because its answer tells TestKeys and SavedRegistryValue which tree to remove later.
// NarrowedKeyDacl instead keeps one key handle open from the change to the restoration.
std::vector<std::string> Split(const std::string &path)
{
    std::vector<std::string> names;
    size_t pos = 0;
    for (;;) {
        size_t next = path.find('\\', pos);
        names.push_back(path.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
        if (next == std::string::npos)
            return names;
        pos = next + 1;
    }
}

// Opens (or, with create, creates) the key one name at a time; null when that fails.
HKEY WalkPath(HKEY root, const std::string &path, bool create, REGSAM access)
{
    // An empty path yields root itself, not a new handle, so results are released through
    // CloseKey, which leaves root open.
    if (path.empty())
        return root;
    HKEY current = root;
    for (const std::string &name : Split(path)) {
        HKEY next;
        // The same access is asked of each key on the way, so a parent that refuses it fails the
        // walk even if the last key would grant it. With create, keys made before a failure
        // remain.
        LONG status = create ? RegCreateKeyExA(current, name.c_str(), 0, nullptr, 0, access, nullptr, &next, nullptr)
                             : RegOpenKeyExA(current, name.c_str(), 0, access, &next);
        if (current != root)
            RegCloseKey(current);
        if (status != ERROR_SUCCESS)
            return nullptr;
        current = next;
    }
    return current;
}

void CloseKey(HKEY root, HKEY key)
{
    if (key && key != root)
        RegCloseKey(key);
}

// Deletes depth first, because RegDeleteKeyA refuses a key that still has subkeys. After a
// deletion the later subkeys move down, so index stays put; it advances only past a key that
// cannot go. With A, B and C where B is stuck, A goes at index 0, B fails at 0, and C goes at 1.
void RemoveChildren(HKEY key)
{
    for (DWORD index = 0;;) {
        char name[1024];
        // RegEnumKeyExA overwrites size with the length of the name, so it is set afresh on each
        // pass.
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return;
        HKEY child;
        if (RegOpenKeyExA(key, name, 0, KEY_ALL_ACCESS, &child) == ERROR_SUCCESS) {
            RemoveChildren(child);
            RegCloseKey(child);
        }
        if (RegDeleteKeyA(key, name) != ERROR_SUCCESS)
            ++index;  // cannot go: pass over it
    }
}
}  // namespace

bool RegistryKeyExists(HKEY root, const std::string &key)
{
    HKEY handle = WalkPath(root, key, false, KEY_READ);
    CloseKey(root, handle);
    return handle != nullptr;
}

HKEY OpenKeyPath(HKEY root, const std::string &key, REGSAM access)
{
    return WalkPath(root, key, false, access);
}

// The path must name a key below root. An empty one would make RegOpenKeyExA open root itself, and
// RemoveChildren would then empty it.
void RemoveKeyTree(HKEY root, const std::string &path)
{
    size_t last = path.find_last_of('\\');
    HKEY parent = last == std::string::npos ? root : WalkPath(root, path.substr(0, last), false, KEY_ALL_ACCESS);
    if (!parent)
        return;
    std::string name = last == std::string::npos ? path : path.substr(last + 1);
    HKEY key;
    if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        RemoveChildren(key);
        RegCloseKey(key);
        RegDeleteKeyA(parent, name.c_str());
    }
    CloseKey(root, parent);
}

std::string FirstMissingKey(HKEY root, const std::string &key)
{
    std::string prefix;
    for (const std::string &name : Split(key)) {
        // For "A\B\C" this tests "A", "A\B" and "A\B\C" in turn. If only A exists, the result is
        // "A\B", whose removal also takes C.
        prefix += prefix.empty() ? name : "\\" + name;
        if (!RegistryKeyExists(root, prefix))
            return prefix;
    }
    return "";
}

bool ReadRegistryValue(HKEY root, const std::string &key, const std::string &name, std::string *bytes, DWORD *type)
{
    HKEY handle = WalkPath(root, key, false, KEY_READ);
    if (!handle)
        return false;
    DWORD size = 0, valueType = 0;
    // The first query asks only for the size, and an empty value needs no second one. The outputs
    // are written only on success.
    bool found = RegQueryValueExA(handle, name.c_str(), nullptr, &valueType, nullptr, &size) == ERROR_SUCCESS;
    std::string data(size, '\0');
    if (found && size)
        found = RegQueryValueExA(handle, name.c_str(), nullptr, &valueType, reinterpret_cast<BYTE *>(&data[0]), &size)
                == ERROR_SUCCESS;
    CloseKey(root, handle);
    if (found) {
        data.resize(size);
        if (bytes)
            *bytes = data;
        if (type)
            *type = valueType;
    }
    return found;
}

bool ReadRegistryText(HKEY root, const std::string &key, const std::string &name, std::string *text)
{
    std::string bytes;
    if (!ReadRegistryValue(root, key, name, &bytes))
        return false;
    // The stored type is not checked. Without a NUL, find gives npos and substr keeps all the
    // bytes.
    if (text)
        *text = bytes.substr(0, bytes.find('\0'));
    return true;
}

bool TestKeys::Create(const std::string &path)
{
    // The first missing key on the path is the one to remove at the end.
    std::string missing = FirstMissingKey(root, path);
    // Noted before the walk, so that parents created by a walk that fails halfway are removed too.
    if (!missing.empty())
        created.push_back(missing);
    HKEY key = WalkPath(root, path, true, KEY_ALL_ACCESS);
    if (!key)
        return false;
    RegSetValueExA(key, "Data", 0, REG_SZ, reinterpret_cast<const BYTE *>("x"), 2);
    CloseKey(root, key);
    return true;
}

TestKeys::~TestKeys()
{
    // Newest first: a key made later under an earlier one goes before the tree that holds it.
    for (auto it = created.rbegin(); it != created.rend(); ++it)
        RemoveKeyTree(root, *it);
}

SavedRegistryValue::SavedRegistryValue(HKEY root, const std::string &key, const std::string &name)
    : root(root), key(key), name(name)
{
    // Both reads must come before any change, since Set can create the key and would hide what was
    // missing.
    missingKey = FirstMissingKey(root, key);
    existed = ReadRegistryValue(root, key, name, &data, &type);
}

bool SavedRegistryValue::Set(const std::string &text)
{
    // The terminating NUL is stored as part of the REG_SZ data: "ab" takes three bytes.
    return SetRaw(REG_SZ, std::string(text.c_str(), text.size() + 1));
}

bool SavedRegistryValue::SetRaw(DWORD valueType, const std::string &bytes)
{
    HKEY handle = WalkPath(root, key, true, KEY_SET_VALUE);
    if (!handle)
        return false;
    bool ok = RegSetValueExA(handle, name.c_str(), 0, valueType, reinterpret_cast<const BYTE *>(bytes.data()),
                             static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
    CloseKey(root, handle);
    return ok;
}

void SavedRegistryValue::Remove()
{
    HKEY handle = WalkPath(root, key, false, KEY_SET_VALUE);
    if (!handle)
        return;
    RegDeleteValueA(handle, name.c_str());
    CloseKey(root, handle);
}

SavedRegistryValue::~SavedRegistryValue()
{
    if (existed) {
        // SetRaw creates missing keys, so the value returns even if the key was deleted meanwhile.
        SetRaw(type, data);
        return;
    }
    Remove();
    if (!missingKey.empty())
        RemoveKeyTree(root, missingKey);
}

NarrowedKeyDacl::NarrowedKeyDacl(HKEY root, const std::string &keyName, DWORD everyoneRights)
{
    // Access is checked when a key is opened, so this handle can still restore the DACL after the
    // new one would refuse another open.
    key = WalkPath(root, keyName, false, READ_CONTROL | WRITE_DAC);
    // Root belongs to the caller; clearing key keeps the destructor from closing it.
    if (!key || key == root) {
        ADD_FAILURE() << "cannot open " << keyName << " to change its DACL";
        key = nullptr;
        return;
    }
    DWORD size = 0;
    // Called without a buffer to learn the size of the descriptor.
    RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
    saved.resize(size ? size : 1);
    if (RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, saved.data(), &size) != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot read the DACL of " << keyName;
        return;
    }
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) {
        ADD_FAILURE() << "cannot make the Everyone SID";
        return;
    }
    // Ample for one entry: an 8-byte header plus a 20-byte ACE for the Everyone SID makes 28
    // bytes.
    BYTE aclBuffer[256];
    PACL acl = reinterpret_cast<PACL>(aclBuffer);
    InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION);
    if (everyoneRights)
        AddAccessAllowedAce(acl, ACL_REVISION, everyoneRights, everyone);
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    // The descriptor only points at acl, so the buffer must live until RegSetKeySecurity. TRUE
    // marks the DACL as present: an empty one grants nothing, whereas a null one would grant
    // everything.
    SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
    applied = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
    FreeSid(everyone);
    if (!applied)
        ADD_FAILURE() << "cannot set the DACL of " << keyName;
}

NarrowedKeyDacl::~NarrowedKeyDacl()
{
    // Without a successful change there is nothing to restore, and saved may hold no descriptor.
    if (key && applied)
        EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, saved.data()), ERROR_SUCCESS)
            << "the key's DACL was not put back";
    if (key)
        RegCloseKey(key);
}
