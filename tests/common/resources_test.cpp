// The built SETUP.EXE carries every string, the icon images, the manifest and its version, read back from its resources.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/product.h"
#include "tests/support/setup_process.h"

namespace {
// One expected string: its resource id and the text it must have in the built program. The table
// of these is the reference that the stored strings are compared with.
struct Text {
    UINT id;
    const char *text;
};
// Turns each STRING_TEXT entry of strings.inc into an initializer for the table and drops the
// symbolic name. It has to be defined before the include, and is undefined afterwards so that the
// name is free again.
#define STRING_TEXT(name, id, text) {id, text},
const Text expectedTexts[] = {
#include "strings.inc"
};
#undef STRING_TEXT

// A value of the version resource's English (US, code page 1252) string table, or "" without it.
std::string VersionString(const std::string &block, const char *name)
{
    UINT length = 0;
    char *value = nullptr;
    // The table's key is hexadecimal: 0409 is US English and 04E4 is 1252, the code page.
    std::string path = "\\StringFileInfo\\040904E4\\" + std::string(name);
    if (!VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void **>(&value), &length) || !value)
        return "";
    // The reported length can include the terminator, which would make the comparison fail:
    // "Tarvik" reported as 7 becomes 6 characters. A length of 0 is tested first, so value[length
    // - 1] is not read then.
    return std::string(value, length && value[length - 1] == '\0' ? length - 1 : length);
}

// Maps the built program afresh for each test and releases it afterwards. Pointers obtained from
// LockResource lead into that mapping, so a test must copy whatever is to outlive it.
class SetupResources : public testing::Test {
protected:
    void SetUp() override
    {
        // Mapped as data, the program's resources can be read without running any of its code or
        // loading its imports.
        module = LoadLibraryExA(BuiltSetupExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr) << "cannot load " << BuiltSetupExe();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when module is still null.
        if (module)
            FreeLibrary(module);
    }

    // The string of an id exactly as stored: a block of 16 counted UTF-16 strings, US English.
    bool RawString(UINT id, std::wstring &text)
    {
        // Blocks are numbered from 1 and hold 16 ids each. Id 1021 lies in block 1021 / 16 + 1 =
        // 64, at index 1021 % 16 = 13.
        HRSRC found = FindResourceExA(module, RT_STRING, MAKEINTRESOURCEA(id / 16 + 1),
                                      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        if (!found)
            return false;
        auto *p = static_cast<const WCHAR *>(LockResource(LoadResource(module, found)));
        // Each string is a length word followed by that many characters, with no terminator, so
        // the strings before the wanted one have to be stepped over one by one. For id 1021 that
        // is 13 steps.
        for (UINT i = 0; i < id % 16; ++i)
            p += 1 + *p;
        text.assign(p + 1, *p);
        // An unused id in an existing block is stored with length 0, so it counts as absent, just
        // as when the whole block is missing.
        return *p != 0;
    }

    HMODULE module = nullptr;
};
}  // namespace

TEST_F(SetupResources, EveryStringMatchesItsTextByteForByte)
{
    std::map<UINT, std::string> expected;
    for (const Text &t : expectedTexts)
        expected[t.id] = t.text;
    // Going through the range instead of the table also finds stored strings that have no entry in
    // the table.
    for (UINT id = 1000; id < 1100; ++id) {
        SCOPED_TRACE(testing::Message() << "string " << id);
        std::wstring stored;
        bool present = RawString(id, stored);
        auto it = expected.find(id);
        if (it == expected.end()) {
            EXPECT_FALSE(present) << "an id outside the table has a text";
            continue;
        }
        ASSERT_TRUE(present);
        std::string bytes;
        for (WCHAR c : stored) {
            // Checked before the cast, because only values below 128 are sure to survive the
            // narrowing unchanged.
            ASSERT_LT(c, 128) << "non-ASCII character in the stored text";
            bytes += static_cast<char>(c);
        }
        EXPECT_EQ(bytes, it->second);
    }
}

TEST_F(SetupResources, TextsHoldTheirQuotesTabsAndLineBreaks)
{
    std::wstring text;
    ASSERT_TRUE(RawString(1016, text));
    EXPECT_EQ(text.substr(0, 13), L"\"Install To\" ");
    ASSERT_TRUE(RawString(1040, text));
    // The stored text still has its leading "!"; LoadMessage removes it when it joins the chain.
    EXPECT_EQ(text.substr(0, 4), L"!\t1)");
    ASSERT_TRUE(RawString(1048, text));
    EXPECT_EQ(text.back(), L'\n');
    ASSERT_TRUE(RawString(1021, text));
    EXPECT_EQ(text, L"Tarvik Setup");
}

TEST_F(SetupResources, IconHoldsNineImages)
{
    HRSRC group = FindResourceA(module, MAKEINTRESOURCEA(1), RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
    auto *dir = static_cast<const BYTE *>(LockResource(LoadResource(module, group)));
    // The group starts with three 16-bit words, the last of which, at offset 4, is the image
    // count. Entries of 14 bytes follow from offset 6, so the third one starts at 6 + 2 * 14 = 34.
    WORD count = *reinterpret_cast<const WORD *>(dir + 4);
    ASSERT_EQ(count, 9);
    std::map<std::pair<int, int>, int> seen;  // (size, bits per pixel)
    for (int i = 0; i < count; ++i) {
        const BYTE *entry = dir + 6 + i * 14;  // GRPICONDIRENTRY
        // The width is a single byte, in which 0 stands for 256.
        int size = entry[0] ? entry[0] : 256;
        int bits = *reinterpret_cast<const WORD *>(entry + 6);
        // Occurrences are counted so that a repeated image shows up as 2. Nine images in all and
        // one for each of the nine combinations leave no room for any other.
        ++seen[{size, bits}];
    }
    for (int size : {48, 32, 16})
        for (int bits : {4, 8, 32})
            EXPECT_EQ((seen[{size, bits}]), 1) << size << " px, " << bits << " bits";
}

TEST_F(SetupResources, ManifestAsksForCommonControlsSix)
{
    // Type 24 is RT_MANIFEST, and 1 is the id under which Windows looks for a program's own
    // manifest.
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(found, nullptr);
    // The resource has no terminator, so its size must be passed along with the pointer.
    std::string manifest(static_cast<const char *>(LockResource(LoadResource(module, found))),
                         SizeofResource(module, found));
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find("publicKeyToken=\"6595b64144ccf1df\""), std::string::npos);
    EXPECT_NE(manifest.find("processorArchitecture=\"x86\""), std::string::npos);
}

// Administrator rights asked for in the form every system reads (Wine reads the entry and ignores
// it, so only the file can tell), the systems from Vista to the current one, no DPI awareness.
TEST_F(SetupResources, TheManifestAsksForAdministratorsAndNamesEverySystemFromVista)
{
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(found, nullptr);
    std::string manifest(static_cast<const char *>(LockResource(LoadResource(module, found))),
                         SizeofResource(module, found));
    // Returns the tag from the given start up to and including the next '>', or an empty string
    // when the start is not found. Comparing the whole tag also catches a changed or added
    // attribute.
    auto element = [&](const std::string &start) {
        size_t at = manifest.find(start);
        return at == std::string::npos ? std::string() : manifest.substr(at, manifest.find('>', at) + 1 - at);
    };
    EXPECT_EQ(element("<trustInfo"), "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v2\">");
    EXPECT_EQ(element("<requestedExecutionLevel"), "<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>");
    // The request must sit inside trustInfo/security/requestedPrivileges to be read at all.
    size_t trust = manifest.find("<trustInfo"), security = manifest.find("<security>"),
           privileges = manifest.find("<requestedPrivileges>"), level = manifest.find("<requestedExecutionLevel"),
           trustEnd = manifest.find("</trustInfo>");
    // An opening tag that is not found has the position npos, the largest size_t, which cannot be
    // less than the position after it, so its absence breaks the chain.
    EXPECT_TRUE(trust < security && security < privileges && privileges < level && level < trustEnd);
    EXPECT_EQ(element("<compatibility"), "<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">");
    static const struct {
        const char *system;
        const char *id;
    } systems[] = {
        {"Vista", "{e2011457-1546-43c5-a5fe-008deee3d3f0}"},
        {"7", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"},
        {"8", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"},
        {"8.1", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"},
        {"10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"},
    };
    size_t compatibility = manifest.find("<compatibility"), compatibilityEnd = manifest.find("</compatibility>");
    for (const auto &s : systems) {
        // The position is compared with both ends of the compatibility element, since an id that
        // stands elsewhere in the manifest must not count.
        size_t at = manifest.find(std::string("<supportedOS Id=\"") + s.id + "\"/>");
        EXPECT_TRUE(at != std::string::npos && at > compatibility && at < compatibilityEnd) << "Windows " << s.system;
    }
    EXPECT_EQ(manifest.find("dpiAware"), std::string::npos);
    EXPECT_EQ(manifest.find("dpiAwareness"), std::string::npos);
}

// The version and company of the build settings, the fixed names, and the fixed record's numbers.
TEST_F(SetupResources, TheVersionResourceNamesTheBuildsVersionAndCompany)
{
    std::string exe = BuiltSetupExe();
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &handle);
    ASSERT_GT(size, 0u) << exe << " has no version resource";
    // VerQueryValueA returns pointers into this block, so it has to outlive every value read from
    // it, including fixed.
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(exe.c_str(), 0, size, &block[0]));
    static const struct {
        const char *name;
        const char *value;
    } values[] = {
        {"CompanyName", TK_COMPANY},
        {"FileDescription", "Tarvik Setup"},
        {"FileVersion", TK_PRODUCT_VERSION},
        {"ProductName", "Tarvik"},
        {"ProductVersion", TK_PRODUCT_VERSION},
        {"OriginalFilename", SETUP_PROGRAM_NAME},  // the resource script spells it for windres
    };
    for (const auto &v : values)
        EXPECT_EQ(VersionString(block, v.name), v.value) << v.name;

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void **>(&fixed), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    char text[64];
    wsprintfA(text, "%u.%u.%u.%u", HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
              HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS));
    EXPECT_EQ(std::string(text), TK_PRODUCT_VERSION);
    EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);
    EXPECT_EQ(fixed->dwFileVersionLS, fixed->dwProductVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

// Looks at the program in two forms. The headers are read from the raw file bytes; the imports are
// read from a mapped image, because their addresses are relative to the load address and would
// need translating to file offsets otherwise.
TEST(SetupExecutable, IsA32BitGuiProgramThatNeedsOnlySystemLibraries)
{
    std::string path = BuiltSetupExe();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::string image(GetFileSize(file, nullptr), '\0');
    DWORD got = 0;
    ReadFile(file, &image[0], static_cast<DWORD>(image.size()), &got, nullptr);
    CloseHandle(file);
    // A short read would leave zero bytes at the end of the image, so the headers are parsed only
    // after the full size has arrived.
    ASSERT_EQ(got, image.size());
    auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(image.data());
    auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS32 *>(image.data() + dos->e_lfanew);
    EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(nt->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);

    // The imported libraries, read through the loaded image's import directory.
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    // DONT_RESOLVE_DLL_REFERENCES lays the sections out at their addresses but neither loads the
    // imported libraries nor runs the entry point.
    ASSERT_NE(module, nullptr);
    auto *base = reinterpret_cast<const BYTE *>(module);
    auto *loadedNt = reinterpret_cast<const IMAGE_NT_HEADERS32 *>(base + reinterpret_cast<const IMAGE_DOS_HEADER *>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY &imports = loadedNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // An address of 0 means there is no import directory, and the loop below would then take the
    // start of the image for descriptors.
    ASSERT_NE(imports.VirtualAddress, 0u);
    // The array carries no count; a zeroed descriptor ends it, which is seen here by its Name of
    // 0.
    for (auto *entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress); entry->Name; ++entry) {
        std::string name = reinterpret_cast<const char *>(base + entry->Name);
        // Library names are case-insensitive on Windows and may be stored in either case, so they
        // are lowered to match the search words.
        for (char &c : name)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        SCOPED_TRACE(name);
        // A substring search also matches names with a suffix, such as libgcc_s_dw2-1.dll.
        EXPECT_EQ(name.find("libgcc"), std::string::npos);
        EXPECT_EQ(name.find("libstdc++"), std::string::npos);
        EXPECT_EQ(name.find("pthread"), std::string::npos);
    }
    FreeLibrary(module);
}
