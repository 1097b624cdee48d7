/* CRC-32 of the ZIP format: reflected polynomial 0xEDB88320. */
#ifndef TK_CRC32_H
#define TK_CRC32_H

#include <stddef.h>
#include <stdint.h>

/* The byte-at-a-time table; also the table of the traditional cipher's key updates. */
extern const uint32_t crcTable[256];

/* Advances the CRC register over the bytes; the caller presets it to 0xFFFFFFFF and
   complements the final value. */
uint32_t UpdateCrc(uint32_t crc, const unsigned char *data, size_t count);

/* The same through tables only (16 bytes per step): the path of processors without a carry-less
   multiply, which UpdateCrc takes there and for short pieces. */
uint32_t UpdateCrcSliced(uint32_t crc, const unsigned char *data, size_t count);

#endif
