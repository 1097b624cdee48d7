// The setup program's image read as the Windows loader and FindResourceExA read it (the
// PE and COFF image format): the DOS header's pointer to the PE signature, the COFF file header,
// the 32-bit optional header with its data directories, the section table that maps relative
// virtual addresses (RVAs) to file offsets, and the three levels of the resource directory (type,
// name, language). Nothing is read that the size of the image does not hold.
#include "tools/tkmedium/pe_image.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "tools/tkmedium/file_positions.h"

const char stubResourceType[] = "TKSHLEXT";
const char stubResourceName[] = "TK_SHL";

namespace {
const uint16_t DOS_MAGIC = 0x5A4D;             // "MZ"
const uint32_t DOS_HEADER_SIZE = 64;
const uint32_t DOS_PE_POINTER = 0x3C;          // e_lfanew
const uint32_t PE_SIGNATURE = 0x00004550;      // "PE\0\0"
const uint32_t COFF_HEADER_SIZE = 20;
const uint16_t MACHINE_I386 = 0x014C;
const uint16_t FILE_EXECUTABLE_IMAGE = 0x0002;
const uint16_t FILE_DLL = 0x2000;
const uint16_t OPTIONAL_MAGIC_PE32 = 0x010B, OPTIONAL_MAGIC_PE32_PLUS = 0x020B;
const uint32_t OPTIONAL_DIRECTORY_COUNT = 92;  // NumberOfRvaAndSizes in the PE32 optional header
const uint32_t OPTIONAL_DIRECTORIES = 96;      // the data directories follow it, 8 bytes each
const uint32_t RESOURCE_DIRECTORY_INDEX = 2;
const uint16_t SECTIONS_LIMIT = 96;            // the loader's limit on NumberOfSections
const uint32_t SECTION_HEADER_SIZE = 40;
const uint32_t RESOURCE_DIRECTORY_SIZE = 16;   // followed by its named, then its numbered entries
const uint32_t RESOURCE_ENTRY_SIZE = 8;
const uint32_t RESOURCE_DATA_ENTRY_SIZE = 16;
const uint32_t RESOURCE_HIGH_BIT = 0x80000000u; // a name that is a string; an entry that is a directory

uint16_t Get16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Get32(const unsigned char *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct Section {
    uint32_t virtualAddress, virtualSize, rawSize, rawOffset;
};

struct Image {
    const ImageSource &source;
    std::vector<Section> sections;

    // Reads count bytes at a file offset, when the image holds all of them.
    bool ReadAt(uint64_t offset, void *buffer, size_t count) const
    {
        return offset <= source.size && count <= source.size - offset && source.read(offset, buffer, count);
    }

    // The file offset of count bytes at an RVA, when one section's raw data in the file holds
    // all of them.
    bool MapRva(uint64_t rva, uint64_t count, uint64_t &offset) const
    {
        for (const Section &section : sections) {
            if (rva < section.virtualAddress)
                continue;
            uint64_t into = rva - section.virtualAddress;
            if (into < section.rawSize && count <= section.rawSize - into) {
                offset = section.rawOffset + into;
                return true;
            }
        }
        return false;
    }

    bool ReadRva(uint64_t rva, void *buffer, size_t count) const
    {
        uint64_t offset = 0;
        return MapRva(rva, count, offset) && ReadAt(offset, buffer, count);
    }
};

// The ASCII name's letters compared as FindResourceExA compares them: without regard to case.
bool SameResourceName(const std::vector<unsigned char> &utf16, const char *name)
{
    size_t length = strlen(name);
    if (utf16.size() != 2 * length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        uint16_t c = Get16(&utf16[2 * i]);
        uint16_t want = static_cast<unsigned char>(name[i]);
        if (c >= 'a' && c <= 'z')
            c = static_cast<uint16_t>(c - 'a' + 'A');
        if (want >= 'a' && want <= 'z')
            want = static_cast<uint16_t>(want - 'a' + 'A');
        if (c != want)
            return false;
    }
    return true;
}

// Finds the entry of a directory (at an offset into the resource directory) named by the string,
// or by the number when name is null. Returns its OffsetToData field, or false with the reason.
bool FindResourceEntry(const Image &image, uint32_t base, uint32_t directory, const char *name, uint16_t id,
                       uint32_t &offsetToData, std::string &fault)
{
    unsigned char header[RESOURCE_DIRECTORY_SIZE];
    uint64_t at = static_cast<uint64_t>(base) + directory;
    if (!image.ReadRva(at, header, sizeof header)) {
        fault = "has a resource directory that lies outside its sections";
        return false;
    }
    uint32_t named = Get16(header + 12), numbered = Get16(header + 14);
    // Read the entries in one piece: at most 131,070 of 8 bytes.
    std::vector<unsigned char> entries((named + numbered) * RESOURCE_ENTRY_SIZE);
    if (!entries.empty() && !image.ReadRva(at + RESOURCE_DIRECTORY_SIZE, entries.data(), entries.size())) {
        fault = "has a resource directory whose entries lie outside its sections";
        return false;
    }
    uint32_t from = name ? 0 : named, to = name ? named : named + numbered;
    for (uint32_t i = from; i < to; ++i) {
        const unsigned char *entry = &entries[i * RESOURCE_ENTRY_SIZE];
        uint32_t entryName = Get32(entry);
        if (!name) {
            if (!(entryName & RESOURCE_HIGH_BIT) && entryName == id) {
                offsetToData = Get32(entry + 4);
                return true;
            }
            continue;
        }
        if (!(entryName & RESOURCE_HIGH_BIT))
            continue;
        // A name is a 16-bit count of UTF-16 units and the units; only one of the right length
        // is read.
        uint64_t string = static_cast<uint64_t>(base) + (entryName & ~RESOURCE_HIGH_BIT);
        unsigned char length[2];
        if (!image.ReadRva(string, length, sizeof length)) {
            fault = "has a resource name that lies outside its sections";
            return false;
        }
        if (Get16(length) != strlen(name))
            continue;
        std::vector<unsigned char> text(2 * Get16(length));
        if (!image.ReadRva(string + 2, text.data(), text.size())) {
            fault = "has a resource name that lies outside its sections";
            return false;
        }
        if (SameResourceName(text, name)) {
            offsetToData = Get32(entry + 4);
            return true;
        }
    }
    fault = "carries no stub resource (type TKSHLEXT, name TK_SHL, language 1033), which the setup writes into "
            "the install folder";
    return false;
}

std::string ResourceFault(const Image &image, uint32_t resourceRva)
{
    // Type, then name, each a directory; then the language, a data entry.
    std::string fault;
    uint32_t offset = 0;
    if (!FindResourceEntry(image, resourceRva, 0, stubResourceType, 0, offset, fault))
        return fault;
    if (!(offset & RESOURCE_HIGH_BIT))
        return "has a resource type TKSHLEXT that is no directory";
    if (!FindResourceEntry(image, resourceRva, offset & ~RESOURCE_HIGH_BIT, stubResourceName, 0, offset, fault))
        return fault;
    if (!(offset & RESOURCE_HIGH_BIT))
        return "has a resource TK_SHL that is no directory";
    if (!FindResourceEntry(image, resourceRva, offset & ~RESOURCE_HIGH_BIT, nullptr, STUB_RESOURCE_LANGUAGE, offset,
                           fault))
        return fault;
    if (offset & RESOURCE_HIGH_BIT)
        return "has a stub resource whose language entry is a directory, not data";
    unsigned char data[RESOURCE_DATA_ENTRY_SIZE];
    if (!image.ReadRva(static_cast<uint64_t>(resourceRva) + offset, data, sizeof data))
        return "has a stub resource whose data entry lies outside its sections";
    // The data entry's address is an RVA of its own, not an offset into the directory.
    uint32_t payloadRva = Get32(data), payloadSize = Get32(data + 4);
    unsigned char first[2];
    uint64_t payload = 0;
    if (payloadSize < sizeof first || !image.MapRva(payloadRva, payloadSize, payload))
        return "has a stub resource that is empty or lies outside its sections";
    if (!image.ReadAt(payload, first, sizeof first) || Get16(first) != DOS_MAGIC)
        return "has a stub resource that is no DLL image";
    return "";
}
}  // namespace

std::string SetupImageFault(const ImageSource &source)
{
    Image image = {source, {}};
    unsigned char dos[DOS_HEADER_SIZE];
    if (!image.ReadAt(0, dos, sizeof dos))
        return "is not a Windows program (it is shorter than an MZ header)";
    if (Get16(dos) != DOS_MAGIC)
        return "is not a Windows program (it has no MZ header)";
    uint32_t pe = Get32(dos + DOS_PE_POINTER);
    unsigned char coff[4 + COFF_HEADER_SIZE];
    if (!image.ReadAt(pe, coff, sizeof coff))
        return "is not a Windows program (its PE header lies beyond the end of the file)";
    if (Get32(coff) != PE_SIGNATURE)
        return "is not a Windows program (it has no PE signature)";
    uint16_t machine = Get16(coff + 4), sectionCount = Get16(coff + 6), optionalSize = Get16(coff + 20),
             characteristics = Get16(coff + 22);
    if (machine != MACHINE_I386)
        return "is not a 32-bit x86 program, as the setup must be";
    if (!(characteristics & FILE_EXECUTABLE_IMAGE) || (characteristics & FILE_DLL))
        return "is a DLL or an object file, not a program";
    std::vector<unsigned char> optional(optionalSize);
    if (optionalSize < 2 || !image.ReadAt(static_cast<uint64_t>(pe) + sizeof coff, optional.data(), optionalSize))
        return "has an optional header that is cut short";
    uint16_t magic = Get16(&optional[0]);
    if (magic == OPTIONAL_MAGIC_PE32_PLUS)
        return "is a 64-bit program, not the 32-bit setup";
    if (magic != OPTIONAL_MAGIC_PE32)
        return "has an optional header of no known kind";
    if (optionalSize < OPTIONAL_DIRECTORIES)
        return "has an optional header that is cut short";
    uint32_t directories = Get32(&optional[OPTIONAL_DIRECTORY_COUNT]);
    if (directories <= RESOURCE_DIRECTORY_INDEX ||
        optionalSize < OPTIONAL_DIRECTORIES + 8 * (RESOURCE_DIRECTORY_INDEX + 1))
        return "has no resources, so it carries no stub resource";
    if (sectionCount == 0 || sectionCount > SECTIONS_LIMIT)
        return "has a section count of " + std::to_string(sectionCount) + ", which no loader accepts";
    uint64_t table = static_cast<uint64_t>(pe) + sizeof coff + optionalSize;
    std::vector<unsigned char> headers(sectionCount * SECTION_HEADER_SIZE);
    if (!image.ReadAt(table, headers.data(), headers.size()))
        return "has a section table that lies beyond the end of the file";
    for (uint16_t i = 0; i < sectionCount; ++i) {
        const unsigned char *header = &headers[i * SECTION_HEADER_SIZE];
        Section section = {Get32(header + 12), Get32(header + 8), Get32(header + 16), Get32(header + 20)};
        // What the file holds of a section is its raw data, clipped to the end of the file.
        if (section.rawOffset >= source.size)
            section.rawSize = 0;
        else if (section.rawSize > source.size - section.rawOffset)
            section.rawSize = static_cast<uint32_t>(source.size - section.rawOffset);
        image.sections.push_back(section);
    }
    const unsigned char *resource = &optional[OPTIONAL_DIRECTORIES + 8 * RESOURCE_DIRECTORY_INDEX];
    uint32_t resourceRva = Get32(resource), resourceSize = Get32(resource + 4);
    if (resourceRva == 0 || resourceSize == 0)
        return "has no resources, so it carries no stub resource";
    return ResourceFault(image, resourceRva);
}

std::string SetupFileFault(const std::string &path)
{
    FILE *file = fopen(path.c_str(), "rb");
    if (!file)
        return "cannot be opened";
    ImageSource source;
    int64_t end = FileLength(file);
    if (end < 0) {
        fclose(file);
        return "cannot be read";
    }
    source.size = static_cast<uint64_t>(end);
    source.read = [file](uint64_t offset, void *buffer, size_t count) {
        return SeekFile(file, offset) && fread(buffer, 1, count, file) == count;
    };
    std::string fault = SetupImageFault(source);
    fclose(file);
    return fault;
}
