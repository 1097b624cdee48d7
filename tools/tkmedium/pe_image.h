// The one reader of a setup program's image: the PE headers, the section table and the resource
// directory down to the stub resource that SETUP.EXE writes into the install folder. Every read is
// checked against the image's size; a lying count or offset ends the reading with its reason.
#ifndef TK_PE_IMAGE_H
#define TK_PE_IMAGE_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>

// The stub resource as SETUP.EXE looks it up: FindResourceExA(type, name, language).
extern const char stubResourceType[];  // "TKSHLEXT"
extern const char stubResourceName[];  // "TK_SHL"
const uint16_t STUB_RESOURCE_LANGUAGE = 1033;  // English (United States)

// An image to read: its size in bytes and a read of count bytes at an offset (false when the
// bytes cannot be had).
struct ImageSource {
    uint64_t size = 0;
    std::function<bool(uint64_t offset, void *buffer, size_t count)> read;
};

// Empty when the image is a 32-bit x86 Windows program (not a DLL) whose resources hold the stub
// resource within the image; else the reason it is not, worded to follow the file's name.
std::string SetupImageFault(const ImageSource &image);

// The same for a file; the reason also when the file cannot be read.
std::string SetupFileFault(const std::string &path);

#endif
