// A small 32-bit Windows program image of the shape a linker gives SETUP.EXE (headers, a code
// section and a resource section whose tree holds the stub resource), with the file offsets of the
// fields that tests change to make it lie.
#ifndef TK_TESTS_PE_FIXTURE_H
#define TK_TESTS_PE_FIXTURE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

struct PeFixture {
    std::string bytes;
    // File offsets.
    static const size_t peHeader = 0x80;               // "PE\0\0", then the COFF header
    static const size_t machine = peHeader + 4;
    static const size_t sectionCount = peHeader + 6;
    static const size_t optionalSize = peHeader + 20;
    static const size_t characteristics = peHeader + 22;
    static const size_t optional = peHeader + 24;       // the optional header's magic
    static const size_t directoryCount = optional + 92;
    static const size_t resourceDirectory = optional + 96 + 2 * 8;  // RVA, then size
    static const size_t sectionTable = optional + 224;
    static const size_t resourceSection = sectionTable + 40;        // .rsrc's section header
    static const size_t resources = 0x400;              // the resource tree, at RVA 0x2000
    static const size_t rootCounts = resources + 12;    // named, then numbered entries
    static const size_t rootEntry = resources + 16;     // name, then offset to data
    static const size_t nameDirectory = resources + 24;
    static const size_t nameEntry = nameDirectory + 16;
    static const size_t languageDirectory = resources + 48;
    static const size_t languageEntry = languageDirectory + 16;
    static const size_t dataEntry = resources + 72;     // RVA, size, code page, reserved
    static const size_t typeString = resources + 88;    // 16-bit length, then UTF-16 units
    static const size_t payload = resources + 128;      // the stub DLL's first bytes: the file's last
    static const uint32_t resourceRva = 0x2000;
};

// The image; its resource type is typeName ("TKSHLEXT" for a setup program, any other name of
// eight characters for a program without the stub).
PeFixture MakePeFixture(const char *typeName = "TKSHLEXT");

void Put16At(std::string &bytes, size_t offset, uint16_t value);
void Put32At(std::string &bytes, size_t offset, uint32_t value);

#endif
