/* Traditional PKWARE decryption: the three-key stream cipher and the 12-byte encryption header. */
#include <stddef.h>

#include "unzip/crc32.h"
#include "unzip/engine.h"
#include "unzip/unzip_state.h"

#define ENCRYPTION_HEADER_SIZE 12
#define KEY_MULTIPLIER 134775813u  /* 0x08088405 */
#define METHOD_AES 99              /* AES encryption; the real method sits in the 0x9901 extra field */

static inline uint32_t CrcStep(uint32_t crc, unsigned char b)
{
    return crcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

void UpdateKeys(unsigned char plain)
{
    uint32_t *keys = unzipState.keys;
    keys[0] = CrcStep(keys[0], plain);
    keys[1] = (keys[1] + (keys[0] & 0xFF)) * KEY_MULTIPLIER + 1;
    keys[2] = CrcStep(keys[2], (unsigned char)(keys[1] >> 24));
}

void InitKeys(const char *password)
{
    uint32_t *keys = unzipState.keys;
    keys[0] = 0x12345678u;
    keys[1] = 0x23456789u;
    keys[2] = 0x34567890u;
    for (const unsigned char *p = (const unsigned char *)password; *p; ++p)
        UpdateKeys(*p);
}

unsigned char DecryptByte(void)
{
    uint32_t t = (unzipState.keys[2] & 0xFFFF) | 2;
    return (unsigned char)((t * (t ^ 1)) >> 8);
}

void DecryptBuffer(unsigned char *data, uint32_t count)
{
    /* Per byte: the key-stream byte from key 2, the plain byte, then UpdateKeys with it; the keys
       are held in registers. */
    uint32_t k0 = unzipState.keys[0], k1 = unzipState.keys[1], k2 = unzipState.keys[2];
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t t = (k2 & 0xFFFF) | 2;
        unsigned char plain = (unsigned char)(data[i] ^ (unsigned char)((t * (t ^ 1)) >> 8));
        data[i] = plain;
        k0 = CrcStep(k0, plain);
        k1 = (k1 + (k0 & 0xFF)) * KEY_MULTIPLIER + 1;
        k2 = CrcStep(k2, (unsigned char)(k1 >> 24));
    }
    unzipState.keys[0] = k0;
    unzipState.keys[1] = k1;
    unzipState.keys[2] = k2;
}

int CheckEncryptionHeader(void)
{
    UnzipState &s = unzipState;
    /* AES entries carry no traditional header: no password would ever pass the check. */
    if (s.localHeader.method == METHOD_AES)
        FailRun(MSG_AES_ENCRYPTED, s.entryName);
    unsigned char header[ENCRYPTION_HEADER_SIZE];
    ReadArchive(header, sizeof header);
    /* A declared size shorter than the header leaves no data rather than wrapping around. */
    uint32_t size = s.localHeader.compressedSize;
    s.localHeader.compressedSize = size >= ENCRYPTION_HEADER_SIZE ? size - ENCRYPTION_HEADER_SIZE : 0;
    if (!s.currentPassword)
        return 0;
    InitKeys(s.currentPassword);
    DecryptBuffer(header, sizeof header);
    unsigned char expected = s.hasDescriptor ? (unsigned char)(s.localHeader.dosTime >> 8)
                                             : (unsigned char)(s.localHeader.crc32 >> 24);
    return header[ENCRYPTION_HEADER_SIZE - 1] == expected;
}
