// TestKeys and the registry helpers of the shell-extension tests. They walk key paths one name at
// a time through handles, since Wine's ANSI registry calls take paths of at most 256 characters.
#include "tests/shellext/reg_keys.h"

#include <gtest/gtest.h>

namespace {
// Cuts the path at each backslash and keeps empty names, so the result has at least one element:
// "Tarvik\shellex" gives "Tarvik" and "shellex", and an empty path gives one empty name.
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
HKEY OpenPath(HKEY root, const std::string &path, bool create, REGSAM access = KEY_ALL_ACCESS)
{
    HKEY current = root;
    for (const std::string &name : Split(path)) {
        HKEY next;
        LONG status = create ? RegCreateKeyExA(current, name.c_str(), 0, nullptr, 0, access, nullptr, &next, nullptr)
                             : RegOpenKeyExA(current, name.c_str(), 0, access, &next);
        // Each intermediate handle is closed before the status is looked at, so a failure halfway
        // leaks nothing. The root belongs to the caller and is left open.
        if (current != root)
            RegCloseKey(current);
        if (status != ERROR_SUCCESS)
            return nullptr;
        current = next;
    }
    return current;
}

// Goes depth first, because RegDeleteKeyA refuses a key that still has subkeys.
void RemoveChildren(HKEY key)
{
    // The index moves on only past a key that stays. After a deletion the remaining subkeys shift
    // down, so the same index names the next one.
    for (DWORD index = 0;;) {
        char name[1024];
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

void RemoveKeyTree(HKEY root, const std::string &path)
{
    // A path without a backslash names a direct child of the root, which then serves as the parent
    // and must not be closed below.
    size_t last = path.find_last_of('\\');
    HKEY parent = last == std::string::npos ? root : OpenPath(root, path.substr(0, last), false);
    if (!parent)
        return;
    std::string name = last == std::string::npos ? path : path.substr(last + 1);
    HKEY key;
    if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        RemoveChildren(key);
        RegCloseKey(key);
        RegDeleteKeyA(parent, name.c_str());
    }
    if (parent != root)
        RegCloseKey(parent);
}

HKEY OpenKeyPath(HKEY root, const std::string &path)
{
    return OpenPath(root, path, false);
}

bool KeyExists(HKEY root, const std::string &path)
{
    HKEY key = OpenPath(root, path, false, KEY_READ);
    if (!key)
        return false;
    if (key != root)
        RegCloseKey(key);
    return true;
}

bool TestKeys::Create(const std::string &path)
{
    // The first missing key on the path is the one to remove at the end.
    std::string prefix;
    for (const std::string &name : Split(path)) {
        prefix += prefix.empty() ? name : "\\" + name;
        // Noted before anything is created, so a creation that fails halfway is still cleaned up.
        // With only "Tarvik" present, "Tarvik\shellex\DropHandler" records "Tarvik\shellex", and
        // removing that takes DropHandler with it.
        if (!KeyExists(root, prefix)) {
            created.push_back(prefix);
            break;
        }
    }
    HKEY key = OpenPath(root, path, true);
    if (!key)
        return false;
    RegSetValueExA(key, "Data", 0, REG_SZ, reinterpret_cast<const BYTE *>("x"), 2);
    RegCloseKey(key);
    return true;
}

TestKeys::~TestKeys()
{
    // Newest first, undoing the creations in reverse order.
    for (auto it = created.rbegin(); it != created.rend(); ++it)
        RemoveKeyTree(root, *it);
}

ReadOnlyKey::ReadOnlyKey(HKEY root, const std::string &path)
{
    // Opened with full access before the DACL is narrowed. Access is checked when a key is opened,
    // so this handle can still change the security in the destructor.
    key = OpenPath(root, path, false);
    if (!key)
        return;
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    BYTE aclBuffer[256];
    ACL *acl = reinterpret_cast<ACL *>(aclBuffer);
    InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION);
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    // The key stays open here with applied still false, and the destructor closes it.
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone))
        return;
    // The entry holds its own copy of the SID, so everyone can be freed at the end.
    AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ, everyone);
    SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
    applied = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
    FreeSid(everyone);
}

ReadOnlyKey::~ReadOnlyKey()
{
    // Null when the constructor could not open the key, so there is nothing to restore or close.
    if (!key)
        return;
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, FALSE, nullptr, FALSE);
    EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor), ERROR_SUCCESS);
    RegCloseKey(key);
}
