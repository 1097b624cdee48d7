// The stub DLL as SETUP.EXE carries it, and the version readers: FindFixedFileInfo over raw bytes,
// QueryFileVersion over the installed-stub fixtures.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/system_library.h"
#include "setup/setup_state.h"
#include "shellext/stub_payload.h"
#include "tests/shellext/stub_fixtures.h"
#include "tests/support/setup_process.h"
#include "tests/support/temp_dir.h"

namespace {
// 52 bytes of a fixed file-information record with the given file and product versions.
std::string Record(DWORD fileMs, DWORD fileLs, DWORD productMs, DWORD productLs)
{
    // In VS_FIXEDFILEINFO order: signature, structure version, the two file version words, the two
    // product version words, then flags and dates. Stored little-endian, the signature's bytes run
    // BD 04 EF FE.
    DWORD words[13] = {0xFEEF04BD, 0x00010000, fileMs, fileLs, productMs, productLs, 0x3F, 0, 0x40004, 2, 0, 0, 0};
    return std::string(reinterpret_cast<const char *>(words), sizeof words);
}

// Passes the length explicitly, so zero bytes inside the data do not shorten it.
int Find(const std::string &bytes, VS_FIXEDFILEINFO *record)
{
    return FindFixedFileInfo(reinterpret_cast<const BYTE *>(bytes.data()), static_cast<DWORD>(bytes.size()),
                             STUB_LARGEST_VERSION_PART, record);
}
}  // namespace

TEST(FindFixedFileInfo, FindsTheFirstRecordWhosePartsAreAtMost20)
{
    const std::string good = Record(0x00040001, 0x00000002, 0x00080001, 0x00000001);
    // 0x15 is 21, one above the limit, and 0x14 is exactly 20. In the rows with two signatures the
    // rejected record must not end the search: the second one starts at offset 61 (52 + 9) or 52.
    // The filler of the odd-offset row is 0xBD, the signature's own first byte, so the search has
    // to survive three false starts before the match at offset 3. The last row differs from a real
    // signature only in its fourth byte.
    static const struct {
        const char *name;
        std::string bytes;
        int found;
        DWORD fileMs;  // of the record found
    } cases[] = {
        {"nothing", std::string(), 0, 0},
        {"51 bytes", good.substr(0, 51), 0, 0},
        {"a record of 52 bytes", good, 1, 0x00040001},
        {"a record whose last byte is the last byte", std::string(1000, '\x11') + good, 1, 0x00040001},
        {"a record one byte short at the end", std::string(1000, '\x11') + good.substr(0, 51), 0, 0},
        {"at an odd offset", std::string(3, '\xBD') + good + std::string(7, '\0'), 1, 0x00040001},
        {"two signatures, the first with a file part above 20",
         Record(0x00150001, 0, 0x00010000, 0) + std::string(9, '\0') + Record(0x00020003, 0x00040005, 0, 0), 1,
         0x00020003},
        {"two signatures, the first with a product part above 20",
         Record(0x00010001, 0, 0x00010000, 0x00000015) + Record(0x00090009, 0, 0, 0), 1, 0x00090009},
        {"parts of exactly 20", Record(0x00140014, 0x00140014, 0x00140014, 0x00140014), 1, 0x00140014},
        {"a product part of 65535", Record(0x00010001, 0x00000000, 0x00000000, 0x0000FFFF), 0, 0},
        {"0xBD without the rest of the signature", std::string("\xBD\x04\xEF\xFF", 4) + Record(7, 0, 0, 0).substr(4), 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VS_FIXEDFILEINFO record = {};
        EXPECT_EQ(Find(c.bytes, &record), c.found);
        // What a failed search leaves in the record is not tested, so fileMs is unused in those
        // rows.
        if (c.found) {
            EXPECT_EQ(record.dwSignature, 0xFEEF04BDu);
            EXPECT_EQ(record.dwFileVersionMS, c.fileMs);
        }
    }
}

TEST(QueryFileVersion, ReadsTheInstalledStubsFileVersion)
{
    static const struct {
        const char *name;
        std::string path;
        int result;
        DWORD ms, ls;
    } cases[] = {
        {"older stub", StubFixture("older"), 1, 0x00040000, 0x0000000C},
        {"newer stub", StubFixture("newer"), 1, 0x00040002, 0x00000000},
        {"other product version", StubFixture("otherproduct"), 1, PayloadVersionMs(), PayloadVersionLs()},
        {"stub without version", StubFixture("none"), 0, 0, 0},
        {"missing file", StubFixture("missing"), 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Neither value occurs in a row, so the failing rows show that QueryFileVersion itself
        // sets both to 0.
        DWORD ms = 99, ls = 99;
        EXPECT_EQ(QueryFileVersion(c.path.c_str(), &ms, &ls), c.result);
        EXPECT_EQ(ms, c.ms);
        EXPECT_EQ(ls, c.ls);
    }
}

// The built SETUP.EXE, opened as data: its stub resource is a DLL that exports the two entry
// points of an in-process server that serves no class, and carries the configured version.
TEST(SetupExeStub, CarriesTheStubWithItsExportsAndVersion)
{
    // As a data file the program is only mapped: its entry point does not run, but its resources
    // can be read.
    HMODULE setup = LoadLibraryExA(BuiltSetupExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(setup, nullptr);
    HRSRC resource = FindResourceExA(setup, "TKSHLEXT", "TK_SHL", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(resource, nullptr) << "type TKSHLEXT, name TK_SHL, language 1033";
    DWORD size = SizeofResource(setup, resource);
    const char *bytes = static_cast<const char *>(LockResource(LoadResource(setup, resource)));
    ASSERT_NE(bytes, nullptr);
    // The locked bytes lie inside the mapping, so they are copied before FreeLibrary takes it
    // away.
    std::string payload(bytes, size);
    FreeLibrary(setup);
    EXPECT_EQ(payload, ReadFileBytes(StubFixture("payload"))) << "the stub built from our source, byte for byte";

    // Its own version record as the setup reads it out of the bytes.
    VS_FIXEDFILEINFO record = {};
    // The search takes the first plausible record, so this also shows that nothing earlier in the
    // DLL's bytes passes for one.
    ASSERT_EQ(Find(payload, &record), 1);
    EXPECT_EQ(record.dwFileVersionMS, PayloadVersionMs());
    EXPECT_EQ(record.dwFileVersionLS, PayloadVersionLs());
    EXPECT_EQ(record.dwProductVersionMS, PayloadVersionMs());
    EXPECT_EQ(record.dwProductVersionLS, PayloadVersionLs());

    // Written out and loaded for real.
    TempDir temp;
    std::string dll = temp / "TKSHLSTB.DLL";
    ASSERT_TRUE(WriteFileBytes(dll, payload));
    DWORD ms = 0, ls = 0;
    EXPECT_EQ(QueryFileVersion(dll.c_str(), &ms, &ls), 1);
    EXPECT_EQ(ms, PayloadVersionMs());
    EXPECT_EQ(ls, PayloadVersionLs());
    HMODULE stub = LoadLibraryA(dll.c_str());
    ASSERT_NE(stub, nullptr);
    // A module handle is the address where the image is mapped; e_lfanew, in the DOS header there,
    // is the offset of the PE headers.
    auto image = reinterpret_cast<const BYTE *>(stub);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(image + reinterpret_cast<const IMAGE_DOS_HEADER *>(image)->e_lfanew);
    EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_TRUE(nt->FileHeader.Characteristics & IMAGE_FILE_DLL);
    // The calling convention must match the exports: with __stdcall on x86 the called function
    // removes the arguments from the stack.
    typedef HRESULT(__stdcall * CanUnloadNow)(void);
    typedef HRESULT(__stdcall * GetClassObject)(REFCLSID, REFIID, LPVOID *);
    auto canUnload = LibraryEntry<CanUnloadNow>(stub, "DllCanUnloadNow");
    auto getClass = LibraryEntry<GetClassObject>(stub, "DllGetClassObject");
    ASSERT_NE(canUnload, nullptr);
    ASSERT_NE(getClass, nullptr);
    EXPECT_EQ(canUnload(), S_OK);
    const CLSID someClass = {0x8C4E2A14, 0x5B7D, 0x4E39, {0x9F, 0x61, 0x3A, 0x2D, 0x7C, 0x0B, 0x5E, 0x84}};
    // The identifier of IClassFactory, the interface usually asked of DllGetClassObject, so the
    // refusal is about the class.
    const IID classFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    // Starts non-null, so the null check below proves that the stub cleared the pointer when it
    // refused.
    void *object = reinterpret_cast<void *>(1);
    EXPECT_EQ(getClass(someClass, classFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    // Unloaded before temp goes out of scope, because Windows does not delete the file of a loaded
    // DLL.
    FreeLibrary(stub);
}
