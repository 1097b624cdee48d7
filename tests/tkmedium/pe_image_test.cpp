// The setup program's image reader against images that are cut short or whose headers lie: each
// is refused with its reason and nothing is read outside the image (natively under the address
// sanitizer, and in the Win32 build under Wine).
#include <gtest/gtest.h>

#include <string.h>

#include <functional>

#include "tests/tkmedium/pe_fixture.h"
#include "tools/tkmedium/pe_image.h"

namespace {
// The fault of the bytes, read through a source that fails the test on any read outside them.
std::string FaultOf(const std::string &bytes)
{
    ImageSource source;
    // The size comes from the string as it is passed in, so a cut or replaced image is announced
    // at its present length and not at the fixture's 1216 bytes.
    source.size = bytes.size();
    // The lambda holds a reference to the caller's bytes, not a copy. That is valid because source
    // is a local that ends with this call, while the string outlives it.
    source.read = [&bytes](uint64_t offset, void *buffer, size_t count) {
        // EXPECT_LE records the failure but does not leave the lambda, so the bounds test is
        // repeated below to keep memcpy from running past the string. The sum is made in 64 bits
        // even where size_t has 32: offset 0xFFFFFFF0 with count 64 gives 0x100000030, where a
        // 32-bit sum would wrap to 0x30 and pass.
        EXPECT_LE(offset + count, bytes.size()) << "a read outside the image";
        if (offset + count > bytes.size())
            return false;
        memcpy(buffer, bytes.data() + offset, count);
        return true;
    };
    // An empty string means the image is accepted; any other text is the reason for the refusal.
    return SetupImageFault(source);
}

typedef PeFixture F;
}  // namespace

TEST(SetupImage, AcceptsAProgramWithTheStubResource)
{
    // The two images differ in the type name alone. Both names have eight characters, so the name
    // string and the payload keep their offsets, and the second refusal can only come from the
    // name.
    EXPECT_EQ(FaultOf(MakePeFixture().bytes), "");
    EXPECT_NE(FaultOf(MakePeFixture("OTHERRES").bytes).find("carries no stub resource"), std::string::npos);
}

TEST(SetupImage, EveryCutIsRefused)
{
    // The stub's bytes end the file, so every shorter image lacks something the setup needs.
    std::string whole = MakePeFixture().bytes;
    // The loop stops one short of the whole size, since the uncut image is accepted: with 1216
    // bytes it tries the cuts 0 to 1215.
    for (size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE("cut to " + std::to_string(size) + " bytes");
        // Only the presence of a reason is checked, because which one is given depends on the
        // structure the cut falls in.
        EXPECT_NE(FaultOf(whole.substr(0, size)), "");
    }
}

TEST(SetupImage, LyingHeadersAreRefusedWithTheirReason)
{
    // One row of the table: lie alters a good image in place, or replaces it altogether, and fault
    // is looked for as a substring, so the wording around it may change without breaking the test.
    struct Case {
        const char *label;
        std::function<void(std::string &)> lie;
        const char *fault;  // a part of the reason; empty: accepted
    };
    // Several values sit just past a limit. The PE header at 10 bytes before the end has room for
    // its signature but not for the 24 bytes up to the optional header. An optional header of 80
    // bytes ends before the directory count at 92, while one of 112 (96 + 2 * 8) ends right where
    // the resource directory's entry would start. The section table starts at 376, so 90 headers
    // of 40 bytes would reach 3976 in a file of 1216.
    static const Case cases[] = {
        {"a file shorter than an MZ header", [](std::string &b) { b = "MZ main program stand-in\n"; }, "shorter than an MZ header"},
        {"a text file", [](std::string &b) { b = "Line 1 of a text file.\r\nLine 2 of a text file.\r\nLine 3 of a text file.\r\n"; }, "no MZ header"},
        {"the PE header's offset far beyond the file", [](std::string &b) { Put32At(b, 0x3C, 0xFFFFFFF0u); },
         "PE header lies beyond the end"},
        {"the PE header's offset at the file's last bytes", [](std::string &b) { Put32At(b, 0x3C, static_cast<uint32_t>(b.size() - 10)); },
         "PE header lies beyond the end"},
        {"no PE signature", [](std::string &b) { b[F::peHeader + 1] = 'X'; }, "no PE signature"},
        {"an x64 machine", [](std::string &b) { Put16At(b, F::machine, 0x8664); }, "not a 32-bit x86 program"},
        {"a DLL", [](std::string &b) { Put16At(b, F::characteristics, 0x2102); }, "a DLL"},
        {"not executable (an object)", [](std::string &b) { Put16At(b, F::characteristics, 0x0100); }, "a DLL or an object"},
        {"a PE32+ optional header", [](std::string &b) { Put16At(b, F::optional, 0x020B); }, "64-bit program"},
        {"an optional header of no kind", [](std::string &b) { Put16At(b, F::optional, 0x0107); }, "no known kind"},
        {"an optional header longer than the file", [](std::string &b) { Put16At(b, F::optionalSize, 0xFFFF); }, "cut short"},
        {"an optional header too short for its directories", [](std::string &b) { Put16At(b, F::optionalSize, 80); }, "cut short"},
        {"an optional header without the resource directory", [](std::string &b) { Put16At(b, F::optionalSize, 112); }, "no resources"},
        {"two data directories", [](std::string &b) { Put32At(b, F::directoryCount, 2); }, "no resources"},
        {"no sections", [](std::string &b) { Put16At(b, F::sectionCount, 0); }, "section count of 0"},
        {"65,535 sections", [](std::string &b) { Put16At(b, F::sectionCount, 0xFFFF); }, "section count of 65535"},
        {"a section table beyond the file", [](std::string &b) { Put16At(b, F::sectionCount, 90); }, "section table that lies beyond"},
        {"no resource directory", [](std::string &b) { Put32At(b, F::resourceDirectory, 0); }, "no resources"},
        {"a resource directory in no section", [](std::string &b) { Put32At(b, F::resourceDirectory, 0x9000); },
         "resource directory that lies outside"},
        {"a resource directory at the last RVA", [](std::string &b) { Put32At(b, F::resourceDirectory, 0xFFFFFFFFu); },
         "resource directory that lies outside"},
        {"resource data far beyond the file", [](std::string &b) { Put32At(b, F::resourceSection + 20, 0xFFFFFF00u); },
         "resource directory that lies outside"},
        // What the file holds of a section is what counts: a raw size past the end is clipped.
        {"a resource section's raw size past the end", [](std::string &b) { Put32At(b, F::resourceSection + 16, 0xFFFFFFFFu); }, ""},
        {"65,535 named types", [](std::string &b) { Put16At(b, F::rootCounts, 0xFFFF); }, "entries lie outside"},
        {"a type name far outside", [](std::string &b) { Put32At(b, F::rootEntry, 0xFFFFFFF0u); }, "resource name that lies outside"},
        {"a type name's length beyond the section", [](std::string &b) {
             // The section's last two bytes as a name's length, whose units would follow the section.
             Put16At(b, b.size() - 2, 8);
             // The high bit marks the entry as named and the rest is an offset from the start of
             // the resource tree: 1216 - 2 - 1024 = 190, so the entry becomes 0x800000BE. The
             // length itself can still be read there, but its 8 units would need 16 more bytes.
             // The payload's leading "MZ" stays untouched.
             Put32At(b, F::rootEntry, 0x80000000u | static_cast<uint32_t>(b.size() - 2 - F::resources));
         },
         "resource name that lies outside"},
        {"a type name of 65,535 units", [](std::string &b) { Put16At(b, F::typeString, 0xFFFF); }, "carries no stub resource"},
        {"another type name", [](std::string &b) { b[F::typeString + 2 + 14] = 'X'; }, "carries no stub resource"},
        // FindResourceExA looks names up without regard to case.
        {"the type name in lower case", [](std::string &b) { b[F::typeString + 2] = 't'; b[F::typeString + 4] = 'k'; }, ""},
        {"a numbered type", [](std::string &b) { Put16At(b, F::rootCounts, 0); Put16At(b, F::rootCounts + 2, 1); },
         "carries no stub resource"},
        {"a type that is data, not a directory", [](std::string &b) { Put32At(b, F::rootEntry + 4, F::dataEntry - F::resources); },
         "no directory"},
        {"a type directory that is the root again", [](std::string &b) { Put32At(b, F::rootEntry + 4, 0x80000000u); },
         "carries no stub resource"},
        {"a type directory far outside", [](std::string &b) { Put32At(b, F::rootEntry + 4, 0xFFFFFFFFu); },
         "resource directory that lies outside"},
        {"a name that is data", [](std::string &b) { Put32At(b, F::nameEntry + 4, F::dataEntry - F::resources); }, "no directory"},
        {"another language", [](std::string &b) { Put32At(b, F::languageEntry, 1031); }, "carries no stub resource"},
        {"a language that is a directory", [](std::string &b) { Put32At(b, F::languageEntry + 4, 0x80000000u); },
         "directory, not data"},
        {"a data entry outside", [](std::string &b) { Put32At(b, F::languageEntry + 4, 0x7FFFFFF0u); }, "data entry lies outside"},
        {"a stub far outside", [](std::string &b) { Put32At(b, F::dataEntry, 0x7FFFFFFFu); }, "empty or lies outside"},
        {"a stub of 4 GiB", [](std::string &b) { Put32At(b, F::dataEntry + 4, 0xFFFFFFFFu); }, "empty or lies outside"},
        {"an empty stub", [](std::string &b) { Put32At(b, F::dataEntry + 4, 0); }, "empty or lies outside"},
        {"a stub that is no DLL", [](std::string &b) { b[F::payload] = 'Z'; }, "no DLL image"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from a newly built image, so lies do not add up and the reason found
        // belongs to this case's change.
        std::string bytes = MakePeFixture().bytes;
        c.lie(bytes);
        std::string fault = FaultOf(bytes);
        // Acceptance needs its own branch: find("") returns 0 for every string, so an empty
        // expectation passed to the substring check would succeed whatever fault was reported.
        if (!*c.fault)
            EXPECT_EQ(fault, "");
        else
            EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }
}
