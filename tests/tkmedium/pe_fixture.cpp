// MakePeFixture: the image laid out field by field, in the order of the PE and COFF image format.
#include "tests/tkmedium/pe_fixture.h"

#include <string.h>

void Put16At(std::string &bytes, size_t offset, uint16_t value)
{
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
}

void Put32At(std::string &bytes, size_t offset, uint32_t value)
{
    Put16At(bytes, offset, static_cast<uint16_t>(value & 0xFFFF));
    Put16At(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

namespace {
void PutName(std::string &bytes, size_t offset, const char *name)
{
    size_t length = strlen(name);
    Put16At(bytes, offset, static_cast<uint16_t>(length));
    for (size_t i = 0; i < length; ++i)
        Put16At(bytes, offset + 2 + 2 * i, static_cast<unsigned char>(name[i]));
}

void PutSection(std::string &bytes, size_t header, const char *name, uint32_t rva, uint32_t size, uint32_t offset,
                uint32_t flags)
{
    memcpy(&bytes[header], name, strlen(name));
    Put32At(bytes, header + 8, size);     // virtual size
    Put32At(bytes, header + 12, rva);
    Put32At(bytes, header + 16, size);    // raw size
    Put32At(bytes, header + 20, offset);  // raw data's file offset
    Put32At(bytes, header + 36, flags);
}
}  // namespace

PeFixture MakePeFixture(const char *typeName)
{
    typedef PeFixture F;
    const size_t payloadBytes = 64;
    PeFixture image;
    std::string &b = image.bytes;
    b.assign(F::payload + payloadBytes, '\0');
    // DOS header: "MZ" and the PE header's offset.
    b[0] = 'M';
    b[1] = 'Z';
    Put32At(b, 0x3C, F::peHeader);
    memcpy(&b[F::peHeader], "PE\0\0", 4);
    Put16At(b, F::machine, 0x014C);          // i386
    Put16At(b, F::sectionCount, 2);
    Put16At(b, F::optionalSize, 224);
    Put16At(b, F::characteristics, 0x0102); // an executable image for a 32-bit machine
    Put16At(b, F::optional, 0x010B);         // PE32
    Put32At(b, F::optional + 16, 0x1000);    // entry point
    Put32At(b, F::optional + 28, 0x400000);  // image base
    Put32At(b, F::optional + 32, 0x1000);    // section alignment
    Put32At(b, F::optional + 36, 0x200);     // file alignment
    Put32At(b, F::optional + 56, 0x3000);    // image size
    Put32At(b, F::optional + 60, 0x200);     // headers' size
    Put16At(b, F::optional + 68, 2);         // the GUI subsystem
    Put32At(b, F::directoryCount, 16);
    Put32At(b, F::resourceDirectory, F::resourceRva);
    Put32At(b, F::resourceDirectory + 4, static_cast<uint32_t>(b.size() - F::resources));
    PutSection(b, F::sectionTable, ".text", 0x1000, 0x200, 0x200, 0x60000020);
    PutSection(b, F::resourceSection, ".rsrc", F::resourceRva, static_cast<uint32_t>(b.size() - F::resources),
               F::resources, 0x40000040);
    b[0x200] = '\xC3';  // ret
    // The resource tree: one type (named), one name (named), one language (numbered), one datum.
    const uint32_t directory = 0x80000000u, named = 0x80000000u;
    Put16At(b, F::rootCounts, 1);
    Put32At(b, F::rootEntry, named | static_cast<uint32_t>(F::typeString - F::resources));
    Put32At(b, F::rootEntry + 4, directory | static_cast<uint32_t>(F::nameDirectory - F::resources));
    const size_t nameString = F::typeString + 2 + 2 * strlen(typeName);
    Put16At(b, F::nameDirectory + 12, 1);
    Put32At(b, F::nameEntry, named | static_cast<uint32_t>(nameString - F::resources));
    Put32At(b, F::nameEntry + 4, directory | static_cast<uint32_t>(F::languageDirectory - F::resources));
    Put16At(b, F::languageDirectory + 14, 1);
    Put32At(b, F::languageEntry, 1033);
    Put32At(b, F::languageEntry + 4, static_cast<uint32_t>(F::dataEntry - F::resources));
    Put32At(b, F::dataEntry, static_cast<uint32_t>(F::resourceRva + F::payload - F::resources));
    Put32At(b, F::dataEntry + 4, static_cast<uint32_t>(payloadBytes));
    PutName(b, F::typeString, typeName);
    PutName(b, nameString, "TK_SHL");
    b[F::payload] = 'M';
    b[F::payload + 1] = 'Z';
    return image;
}
