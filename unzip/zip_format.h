/* The ZIP format as the engine reads it and tkmedium writes it: the records' signatures, sizes and
   field offsets (from the start of each record, its signature included), the flag bits and
   methods, the little-endian readers and writers, and the separator test of stored names. This
   header includes no Windows header. */
#ifndef TK_UNZIP_ZIP_FORMAT_H
#define TK_UNZIP_ZIP_FORMAT_H

#include <stdint.h>

const unsigned ZIP_SIGNATURE_LOCAL = 0x04034B50u;          /* "PK\3\4" */
const unsigned ZIP_SIGNATURE_CENTRAL = 0x02014B50u;        /* "PK\1\2" */
const unsigned ZIP_SIGNATURE_END = 0x06054B50u;            /* "PK\5\6" */
const unsigned ZIP_SIGNATURE_DESCRIPTOR = 0x08074B50u;     /* "PK\7\10", optional in front of a data descriptor */
const unsigned ZIP_SIGNATURE_ZIP64_LOCATOR = 0x07064B50u;  /* "PK\6\7": 20 bytes before the end record of a ZIP64 archive */

/* Local file header. */
const int ZIP_LOCAL_VERSION_NEEDED = 4;
const int ZIP_LOCAL_FLAGS = 6;
const int ZIP_LOCAL_METHOD = 8;
const int ZIP_LOCAL_TIME = 10;
const int ZIP_LOCAL_DATE = 12;
const int ZIP_LOCAL_CRC = 14;
const int ZIP_LOCAL_COMPRESSED_SIZE = 18;
const int ZIP_LOCAL_SIZE = 22;
const int ZIP_LOCAL_NAME_LENGTH = 26;
const int ZIP_LOCAL_EXTRA_LENGTH = 28;
const unsigned ZIP_LOCAL_HEADER_SIZE = 30u;
static_assert(ZIP_LOCAL_EXTRA_LENGTH + 2 == ZIP_LOCAL_HEADER_SIZE, "local file header is 30 bytes");

/* Central directory header. */
const int ZIP_CENTRAL_VERSION_MADE = 4;
const int ZIP_CENTRAL_VERSION_NEEDED = 6;
const int ZIP_CENTRAL_FLAGS = 8;
const int ZIP_CENTRAL_METHOD = 10;
const int ZIP_CENTRAL_TIME = 12;
const int ZIP_CENTRAL_DATE = 14;
const int ZIP_CENTRAL_CRC = 16;
const int ZIP_CENTRAL_COMPRESSED_SIZE = 20;
const int ZIP_CENTRAL_SIZE = 24;
const int ZIP_CENTRAL_NAME_LENGTH = 28;
const int ZIP_CENTRAL_EXTRA_LENGTH = 30;
const int ZIP_CENTRAL_COMMENT_LENGTH = 32;
const int ZIP_CENTRAL_START_DISK = 34;
const int ZIP_CENTRAL_INTERNAL_ATTRIBUTES = 36;
const int ZIP_CENTRAL_EXTERNAL_ATTRIBUTES = 38;
const int ZIP_CENTRAL_LOCAL_OFFSET = 42;
const unsigned ZIP_CENTRAL_HEADER_SIZE = 46u;
static_assert(ZIP_CENTRAL_LOCAL_OFFSET + 4 == ZIP_CENTRAL_HEADER_SIZE, "central directory header is 46 bytes");
static_assert(ZIP_CENTRAL_VERSION_NEEDED - ZIP_LOCAL_VERSION_NEEDED == 2 && ZIP_CENTRAL_FLAGS - ZIP_LOCAL_FLAGS == 2
                  && ZIP_CENTRAL_METHOD - ZIP_LOCAL_METHOD == 2 && ZIP_CENTRAL_TIME - ZIP_LOCAL_TIME == 2
                  && ZIP_CENTRAL_DATE - ZIP_LOCAL_DATE == 2 && ZIP_CENTRAL_CRC - ZIP_LOCAL_CRC == 2
                  && ZIP_CENTRAL_COMPRESSED_SIZE - ZIP_LOCAL_COMPRESSED_SIZE == 2
                  && ZIP_CENTRAL_SIZE - ZIP_LOCAL_SIZE == 2 && ZIP_CENTRAL_NAME_LENGTH - ZIP_LOCAL_NAME_LENGTH == 2,
              "a central header holds the local header's fields, from the version needed to the name's "
              "length, two bytes further on");

/* End of central directory record. */
const int ZIP_END_DISK = 4;
const int ZIP_END_DIRECTORY_DISK = 6;
const int ZIP_END_DISK_ENTRIES = 8;
const int ZIP_END_ENTRIES = 10;
const int ZIP_END_DIRECTORY_SIZE = 12;
const int ZIP_END_DIRECTORY_OFFSET = 16;
const int ZIP_END_COMMENT_LENGTH = 20;
const unsigned ZIP_END_RECORD_SIZE = 22u;
static_assert(ZIP_END_COMMENT_LENGTH + 2 == ZIP_END_RECORD_SIZE, "end of central directory record is 22 bytes");
const unsigned ZIP_MAX_COMMENT = 65535u;

/* Data descriptor with its signature: signature, CRC-32 and the two sizes. */
const int ZIP_DESCRIPTOR_CRC = 4;
const unsigned ZIP_DESCRIPTOR_SIZE = 16u;
static_assert(ZIP_DESCRIPTOR_CRC + 12 == ZIP_DESCRIPTOR_SIZE, "a data descriptor with its signature is 16 bytes");

const unsigned ZIP64_LOCATOR_SIZE = 20u;
const unsigned ZIP64_EXTRA_ID = 0x0001u;      /* the extra record that carries an entry's 64-bit sizes */
const unsigned ZIP64_MARK16 = 0xFFFFu;        /* a 16-bit count or disk number that lives in ZIP64 records */
const unsigned ZIP64_MARK32 = 0xFFFFFFFFu;    /* a 32-bit size or offset that lives in ZIP64 records */

/* The traditional cipher's header in front of an encrypted entry's data; its last byte is the
   check byte. */
const unsigned ZIP_ENCRYPTION_HEADER_SIZE = 12u;

const unsigned ZIP_FLAG_ENCRYPTED = 0x0001u;  /* traditional encryption */
const unsigned ZIP_FLAG_MAXIMUM = 0x0002u;    /* Deflate's "maximum compression" option */
const unsigned ZIP_FLAG_DESCRIPTOR = 0x0008u; /* CRC and sizes follow the data in a data descriptor */

const int ZIP_METHOD_STORED = 0;
const int ZIP_METHOD_DEFLATED = 8;
const int ZIP_METHOD_AES = 99;           /* AES encryption; the real method sits in the 0x9901 extra field */

/* Version 2.0: Deflate and the traditional cipher. */
const int ZIP_VERSION_20 = 20;

static inline uint16_t ZipGet16(const unsigned char *p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

static inline uint32_t ZipGet32(const unsigned char *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static inline void ZipPut16(unsigned char *p, uint32_t value)
{
    p[0] = (unsigned char)value;
    p[1] = (unsigned char)(value >> 8);
}

static inline void ZipPut32(unsigned char *p, uint32_t value)
{
    ZipPut16(p, value & 0xFFFFu);
    ZipPut16(p + 2, value >> 16);
}

/* Stored names separate folders by slashes; backslashes are taken as separators too. */
static inline int IsZipSeparator(char c)
{
    return c == '/' || c == '\\';
}

#endif
