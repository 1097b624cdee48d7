// Registry fixtures: saved values and narrowed DACLs, each put back by its destructor.
#include "tests/support/registry_fixture.h"

#include <aclapi.h>
#include <gtest/gtest.h>

// Fixtures that record registry state when built and put it back when destroyed, so a test undoes
// its changes on leaving scope, early returns included. The value fixture keeps the bytes, their
// type and whether key and value were there, and opens the key anew for each change. The DACL
// fixture instead holds one handle from construction to destruction and reports failures to gtest.
SavedRegistryValue::SavedRegistryValue(HKEY root, const std::string &key, const std::string &name)
    : root(root), key(key), name(name)
{
    keyExisted = RegistryKeyExists(root, key);
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return;
    DWORD size = 0;
    // The first query, with no buffer, yields only type and size; the second fills data. existed
    // turns true only when both succeed, and by it the destructor chooses between writing back and
    // deleting.
    if (RegQueryValueExA(handle, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        data.resize(size);
        existed = RegQueryValueExA(handle, name.c_str(), nullptr, &type, data.data(), &size) == ERROR_SUCCESS;
    }
    RegCloseKey(handle);
}

bool SavedRegistryValue::Set(const std::string &text)
{
    HKEY handle = nullptr;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) != ERROR_SUCCESS)
        return false;
    // The count includes the terminating null, as REG_SZ data should: "abc" is stored as 4 bytes.
    bool ok = RegSetValueExA(handle, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(handle);
    return ok;
}

void SavedRegistryValue::Remove()
{
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(handle, name.c_str());
    RegCloseKey(handle);
}

SavedRegistryValue::~SavedRegistryValue()
{
    if (!existed) {
        Remove();
        if (!keyExisted)
            RegDeleteKeyA(root, key.c_str());  // only a key the fixture made, and only when it is empty
        return;
    }
    HKEY handle = nullptr;
    // Creating rather than opening brings the key back if the test deleted it.
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(handle, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(handle);
}

bool ReadRegistryText(HKEY root, const std::string &key, const std::string &name, std::string *text)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    char buffer[1024] = {};
    // One byte less than the zeroed buffer, so data stored without a terminating null still ends
    // in one. A value over 1023 bytes makes the query fail, and *text stays untouched.
    DWORD size = sizeof buffer - 1;
    bool found = RegQueryValueExA(handle, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE *>(buffer), &size)
                 == ERROR_SUCCESS;
    RegCloseKey(handle);
    if (found && text)
        *text = buffer;
    return found;
}

bool RegistryKeyExists(HKEY root, const std::string &key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

NarrowedKeyDacl::NarrowedKeyDacl(HKEY root, const std::string &keyName, DWORD everyoneRights)
{
    // Access is checked when a key is opened, so this handle can still write the old DACL back
    // after the new one shuts everybody out.
    if (RegOpenKeyExA(root, keyName.c_str(), 0, READ_CONTROL | WRITE_DAC, &key) != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot open " << keyName << " to change its DACL";
        key = nullptr;
        return;
    }
    DWORD size = 0;
    RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
    saved.resize(size ? size : 1);
    if (RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, saved.data(), &size) != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot read the DACL of " << keyName;
        return;
    }
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
    BYTE aclBuffer[256];
    PACL acl = reinterpret_cast<PACL>(aclBuffer);
    InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION);
    // With no rights the ACL stays empty, which denies access; a null DACL would grant it. One
    // entry takes 20 bytes after the 8-byte header, well within the buffer.
    if (everyoneRights)
        AddAccessAllowedAce(acl, ACL_REVISION, everyoneRights, everyone);
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
    applied = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
    FreeSid(everyone);
    if (!applied)
        ADD_FAILURE() << "cannot set the DACL of " << keyName;
}

NarrowedKeyDacl::~NarrowedKeyDacl()
{
    // Without applied the DACL was never replaced, and saved may hold no descriptor at all.
    if (key && applied)
        EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, saved.data()), ERROR_SUCCESS)
            << "the key's DACL was not put back";
    if (key)
        RegCloseKey(key);
}
