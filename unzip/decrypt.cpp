/* Traditional PKWARE decryption of an entry: the 12-byte encryption header checked under the
   password in force, with the engine's key record. */
#include <stddef.h>

#include "unzip/cipher.h"
#include "unzip/engine.h"
#include "unzip/unzip_state.h"
#include "unzip/zip_format.h"

int CheckEncryptionHeader(void)
{
    UnzipState &s = unzipState;
    /* AES entries carry no traditional header: no password would ever pass the check. */
    if (s.localHeader.method == ZIP_METHOD_AES)
        FailRun(MSG_AES_ENCRYPTED, s.entryName);
    unsigned char header[ZIP_ENCRYPTION_HEADER_SIZE];
    ReadArchive(header, sizeof header);
    /* A declared size shorter than the header leaves no data rather than wrapping around. */
    uint32_t size = s.localHeader.compressedSize;
    s.localHeader.compressedSize = size >= ZIP_ENCRYPTION_HEADER_SIZE ? size - ZIP_ENCRYPTION_HEADER_SIZE : 0;
    if (!s.currentPassword)
        return 0;
    InitKeys(&s.keys, s.currentPassword);
    DecryptBuffer(&s.keys, header, sizeof header);
    unsigned char expected = s.hasDescriptor ? (unsigned char)(s.localHeader.dosTime >> 8)
                                             : (unsigned char)(s.localHeader.crc32 >> 24);
    return header[ZIP_ENCRYPTION_HEADER_SIZE - 1] == expected;
}
