/* The traditional PKWARE stream cipher: three keys advanced by each plain byte through the CRC-32
   table. */
#include "unzip/cipher.h"

#include "unzip/crc32.h"

const unsigned KEY_MULTIPLIER = 134775813u;  /* 0x08088405 */

static inline uint32_t CrcStep(uint32_t crc, unsigned char b)
{
    return crcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

void UpdateKeys(CipherKeys *keys, unsigned char plain)
{
    uint32_t *k = keys->key;
    k[0] = CrcStep(k[0], plain);
    k[1] = (k[1] + (k[0] & 0xFF)) * KEY_MULTIPLIER + 1;
    k[2] = CrcStep(k[2], (unsigned char)(k[1] >> 24));
}

void InitKeys(CipherKeys *keys, const char *password)
{
    keys->key[0] = 0x12345678u;
    keys->key[1] = 0x23456789u;
    keys->key[2] = 0x34567890u;
    for (const unsigned char *p = (const unsigned char *)password; *p; ++p)
        UpdateKeys(keys, *p);
}

unsigned char KeyStreamByte(const CipherKeys *keys)
{
    uint32_t t = (keys->key[2] & 0xFFFF) | 2;
    return (unsigned char)((t * (t ^ 1)) >> 8);
}

void DecryptBuffer(CipherKeys *keys, unsigned char *data, uint32_t count)
{
    /* Per byte: the key-stream byte from key 2, the plain byte, then UpdateKeys with it; the keys
       are held in registers. */
    uint32_t k0 = keys->key[0], k1 = keys->key[1], k2 = keys->key[2];
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t t = (k2 & 0xFFFF) | 2;
        unsigned char plain = (unsigned char)(data[i] ^ (unsigned char)((t * (t ^ 1)) >> 8));
        data[i] = plain;
        k0 = CrcStep(k0, plain);
        k1 = (k1 + (k0 & 0xFF)) * KEY_MULTIPLIER + 1;
        k2 = CrcStep(k2, (unsigned char)(k1 >> 24));
    }
    keys->key[0] = k0;
    keys->key[1] = k1;
    keys->key[2] = k2;
}

void EncryptBuffer(CipherKeys *keys, unsigned char *data, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        unsigned char plain = data[i];
        data[i] = (unsigned char)(plain ^ KeyStreamByte(keys));
        UpdateKeys(keys, plain);
    }
}
