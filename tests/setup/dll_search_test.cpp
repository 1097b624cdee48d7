// Foreign code in SETUP.EXE: what the built program imports statically, read from its PE file, and
// a whole run beside DLLs planted under the names of the system libraries it loads at run time.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "res/dialog.h"
#include "tests/setup/run_medium.h"
#include "tests/support/helper_process.h"
#include "tests/support/registry_fixture.h"
#include "tests/support/setup_process.h"
#include "tests/support/temp_dir.h"

namespace {
// The imports of a 32-bit PE file: each library's name in upper case, with its functions by name.
struct Imports {
    std::set<std::string> libraries;
    std::set<std::string> functions;
    DWORD delayImportSize = 0;
    std::string error;
};

std::string Upper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

Imports ReadImports(const std::string &bytes)
{
    Imports imports;
    auto at = [&](size_t offset, size_t size) { return offset + size <= bytes.size() ? bytes.data() + offset : nullptr; };
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(at(0, sizeof(IMAGE_DOS_HEADER)));
    if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) {
        imports.error = "no DOS header";
        return imports;
    }
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS32 *>(at(dos->e_lfanew, sizeof(IMAGE_NT_HEADERS32)));
    if (!nt || nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        imports.error = "no 32-bit PE header";
        return imports;
    }
    const auto *sections = reinterpret_cast<const IMAGE_SECTION_HEADER *>(
        at(dos->e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader,
           nt->FileHeader.NumberOfSections * sizeof(IMAGE_SECTION_HEADER)));
    if (!sections) {
        imports.error = "no section table";
        return imports;
    }
    // The file offset of a relative virtual address, or 0 outside every section.
    auto fileOffset = [&](DWORD rva) -> size_t {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER &s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
                return rva - s.VirtualAddress + s.PointerToRawData;
        }
        return 0;
    };
    auto text = [&](DWORD rva) {
        size_t offset = fileOffset(rva);
        const char *p = offset ? at(offset, 1) : nullptr;
        return p ? std::string(p, strnlen(p, bytes.size() - offset)) : std::string();
    };
    imports.delayImportSize = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT].Size;
    DWORD table = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    for (size_t offset = fileOffset(table);; offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto *entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(at(offset, sizeof(IMAGE_IMPORT_DESCRIPTOR)));
        if (!offset || !entry) {
            imports.error = "the import table runs past the file";
            return imports;
        }
        if (entry->Name == 0)
            break;
        imports.libraries.insert(Upper(text(entry->Name)));
        DWORD thunks = entry->OriginalFirstThunk ? entry->OriginalFirstThunk : entry->FirstThunk;
        for (size_t thunk = fileOffset(thunks); thunk && at(thunk, 4); thunk += 4) {
            DWORD value;
            memcpy(&value, at(thunk, 4), 4);
            if (value == 0)
                break;
            if (!(value & IMAGE_ORDINAL_FLAG32))
                imports.functions.insert(text(value + 2));  // past the hint
        }
    }
    return imports;
}

std::string Listed(const std::set<std::string> &names)
{
    std::string all;
    for (const std::string &name : names)
        all += name + " ";
    return all;
}

// The libraries planted beside SETUP.EXE. Not version.dll: Wine's own user32 imports it, so under
// Wine a planted version.dll with the setting "native,builtin" is loaded as user32's dependency
// before any code of the program runs, whatever the program imports (on Windows, user32 is a known
// DLL whose imports come from the system folder). That SETUP.EXE does not import it is read from
// its import table above.
const char *const plantedNames[] = {"shell32.dll", "psapi.dll"};
}  // namespace

// Only libraries that every supported Windows loads from its system folder (its known DLLs, and
// the common controls through the manifest) are imported; VERSION.dll, Shell32.dll and psapi.dll,
// which a download folder could supply, and the functions newer than Windows 95 and NT 4 that
// restrict the DLL search, are looked up at run time.
TEST(SetupImports, OnlyTheSystemsKnownLibrariesAreImportedStatically)
{
    Imports imports = ReadImports(ReadFileBytes(BuiltSetupExe()));
    ASSERT_EQ(imports.error, "");
    const std::set<std::string> allowed = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL", "ADVAPI32.DLL",
                                           "COMCTL32.DLL", "MSVCRT.DLL"};
    for (const std::string &library : imports.libraries)
        EXPECT_TRUE(allowed.count(library)) << library << " is imported; all: " << Listed(imports.libraries);
    EXPECT_TRUE(imports.libraries.count("KERNEL32.DLL")) << "the table was not read: " << Listed(imports.libraries);
    EXPECT_EQ(imports.delayImportSize, 0u) << "a delay-loaded library is found by the search like a planted one";
    for (const char *function : {"SetDefaultDllDirectories", "SetDllDirectoryA", "GetFileVersionInfoA",
                                 "GetFileVersionInfoSizeA", "VerQueryValueA", "SHBrowseForFolder",
                                 "GetModuleBaseNameA"})
        EXPECT_FALSE(imports.functions.count(function)) << function << " is imported statically";
}

// Wine prefers its builtin DLLs, which hides planting; with the setting "native,builtin" it searches
// as Windows does for a library that is not a known DLL, the program's folder first. A marker DLL
// of each planted name lies beside SETUP.EXE and in the install folder, which is the current folder
// once it is accepted. None of them may run inside SETUP.EXE, and the run goes on as usual: the
// Browse button of the system's shell, an installed stub of another version replaced, the product
// installed, the main program started.
TEST(PlantedLibraries, NoneRunsInsideSetupAndTheRunGoesOnAsUsual)
{
    Medium medium("product-ok");
    MainProgramRecord record;
    TempDir markers;
    std::string loaded = markers / "loaded.txt";
    std::string target = medium.folder / "target";
    ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
    for (const char *name : plantedNames) {
        std::string marker = BesideTests((std::string("markers\\") + name).c_str());
        ASSERT_TRUE(CopyFileA(marker.c_str(), (medium.Path() + name).c_str(), FALSE)) << marker;
        ASSERT_TRUE(CopyFileA(marker.c_str(), (target + "\\" + name).c_str(), FALSE)) << marker;
    }
    std::string olderStub = BesideTests("stubs\\older\\TKSHLSTB.DLL");
    ASSERT_TRUE(CopyFileA(olderStub.c_str(), (target + "\\TKSHLSTB.DLL").c_str(), FALSE)) << olderStub;

    // WINEDLLOVERRIDES=shell32,psapi=n,b for SETUP.EXE alone: Wine takes the variable from
    // the environment it was started in, not from the one CreateProcess passes, and reads its
    // per-program setting when the process starts.
    const std::string programKey = "Software\\Wine\\AppDefaults\\SETUP.EXE\\DllOverrides";
    SavedRegistryValue shell(HKEY_CURRENT_USER, programKey, "shell32");
    SavedRegistryValue psapi(HKEY_CURRENT_USER, programKey, "psapi");
    ASSERT_TRUE(shell.Set("native,builtin") && psapi.Set("native,builtin"));
    SetEnvironmentVariableA("TK_MARKER_RECORD", loaded.c_str());
    SetupProcess setup;
    ASSERT_TRUE(setup.Start(medium.Path(), "-argv0 D:\\kit\\setup.ins"));

    SeenWindow dialog = setup.NextWindow();
    ASSERT_NE(dialog.window, nullptr) << "no install-folder dialog";
    EXPECT_NE(GetDlgItem(dialog.window, ID_BROWSE), nullptr) << "the shell's folder browser is missing";
    SendMessageA(GetDlgItem(dialog.window, ID_DESTPATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(target.c_str()));
    setup.Press(dialog.window, IDOK);
    EXPECT_EQ(setup.WaitExit(), 0);
    EXPECT_NE(record.Wait(), "") << "the main program was not started";
    SetEnvironmentVariableA("TK_MARKER_RECORD", nullptr);

    EXPECT_TRUE(Exists(target + "\\TARVIK32.EXE"));
    EXPECT_EQ(ReadFileBytes(target + "\\TKSHLSTB.DLL"), ReadFileBytes(BesideTests("stubs\\payload\\TKSHLSTB.DLL")))
        << "the older stub was not replaced";
    std::string lines = ReadFileBytes(loaded);
    EXPECT_EQ(Upper(lines).find("SETUP.EXE LOADED"), std::string::npos) << lines;
}
