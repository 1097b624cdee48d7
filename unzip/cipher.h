/* The traditional PKWARE stream cipher on a key record of the caller's: the engine keeps one in its
   state for the entry it decrypts, tkmedium one for the entry it encrypts. This header includes
   no Windows header. */
#ifndef TK_UNZIP_CIPHER_H
#define TK_UNZIP_CIPHER_H

#include <stdint.h>

/* The cipher's three keys. */
struct CipherKeys {
    uint32_t key[3];
};

/* Sets the keys from a password (zero-terminated bytes). */
void InitKeys(CipherKeys *keys, const char *password);
/* Advances the keys by one plain byte. */
void UpdateKeys(CipherKeys *keys, unsigned char plain);
/* The next key-stream byte; the keys stay as they are. */
unsigned char KeyStreamByte(const CipherKeys *keys);
/* Decrypts count bytes in place, advancing the keys. */
void DecryptBuffer(CipherKeys *keys, unsigned char *data, uint32_t count);
/* Encrypts count bytes in place, advancing the keys. */
void EncryptBuffer(CipherKeys *keys, unsigned char *data, uint32_t count);

#endif
