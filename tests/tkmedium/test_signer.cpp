// A stand-in for a code signer, for tkmedium --sign: changes a program file as Authenticode
// signing does, or fails as a signer can.
//   test_signer sign FILE   appends a certificate table (WIN_CERTIFICATE) to the end of the file,
//                           points the security data directory at it and sets the header checksum
//   test_signer fail FILE   leaves the file alone and exits with 2, as a signer without its key
//   test_signer strip FILE  clears the resource data directory, as a tool that rebuilds the file
//                           without its resources would
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

namespace {
const size_t OPTIONAL_CHECKSUM = 64, OPTIONAL_DIRECTORIES = 96;
const size_t RESOURCE_DIRECTORY = 2, SECURITY_DIRECTORY = 4;

uint32_t Get32(const std::string &b, size_t at)
{
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
           static_cast<unsigned char>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

void Put32(std::string &b, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(value >> (8 * i));
}

// The PE checksum: 16-bit one's-complement sum of the file with the checksum field taken as 0,
// plus the file's length.
uint32_t Checksum(const std::string &b, size_t field)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < b.size(); i += 2) {
        if (i >= field && i < field + 4)
            continue;
        uint32_t word = static_cast<unsigned char>(b[i]);
        if (i + 1 < b.size())
            word |= static_cast<unsigned char>(b[i + 1]) << 8;
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint32_t>(sum + b.size());
}
}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: test_signer sign|fail|strip FILE\n");
        return 64;
    }
    std::string mode = argv[1];
    if (mode == "fail") {
        fprintf(stderr, "test_signer: the signing key is not available\n");
        return 2;
    }
    FILE *file = fopen(argv[2], "rb");
    if (!file) {
        fprintf(stderr, "test_signer: cannot open %s\n", argv[2]);
        return 1;
    }
    std::string b;
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        b.append(chunk, got);
    fclose(file);
    if (b.size() < 0x40 || uint64_t(Get32(b, 0x3C)) + 24 + OPTIONAL_DIRECTORIES + 8 * (SECURITY_DIRECTORY + 1) > b.size()) {
        fprintf(stderr, "test_signer: %s is no program\n", argv[2]);
        return 1;
    }
    size_t optional = Get32(b, 0x3C) + 24;
    if (mode == "strip") {
        Put32(b, optional + OPTIONAL_DIRECTORIES + 8 * RESOURCE_DIRECTORY, 0);
        Put32(b, optional + OPTIONAL_DIRECTORIES + 8 * RESOURCE_DIRECTORY + 4, 0);
    } else if (mode == "sign") {
        // The table starts 8-byte aligned and holds one certificate of revision 2.0, type PKCS#7.
        while (b.size() % 8)
            b += '\0';
        std::string certificate = "a PKCS#7 signature of the test signer";
        while ((8 + certificate.size()) % 8)
            certificate += '\0';
        size_t at = b.size();
        b.append(8, '\0');
        Put32(b, at, static_cast<uint32_t>(8 + certificate.size()));
        b[at + 4] = 0x00;
        b[at + 5] = 0x02;  // WIN_CERT_REVISION_2_0
        b[at + 6] = 0x02;  // WIN_CERT_TYPE_PKCS_SIGNED_DATA
        b[at + 7] = 0x00;
        b += certificate;
        Put32(b, optional + OPTIONAL_DIRECTORIES + 8 * SECURITY_DIRECTORY, static_cast<uint32_t>(at));
        Put32(b, optional + OPTIONAL_DIRECTORIES + 8 * SECURITY_DIRECTORY + 4, static_cast<uint32_t>(b.size() - at));
        Put32(b, optional + OPTIONAL_CHECKSUM, Checksum(b, optional + OPTIONAL_CHECKSUM));
    } else {
        fprintf(stderr, "usage: test_signer sign|fail|strip FILE\n");
        return 64;
    }
    file = fopen(argv[2], "wb");
    if (!file || fwrite(b.data(), 1, b.size(), file) != b.size() || fclose(file) != 0) {
        fprintf(stderr, "test_signer: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
