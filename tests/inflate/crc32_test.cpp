/* CRC-32: the sliced update against the byte-at-a-time table and against zlib's crc32. */
#include <stdio.h>
#include <string.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "unzip/crc32.h"

namespace {

// Compares UpdateCrc and UpdateCrcSliced with this plain byte loop and with zlib. The loop takes
// its entries from crcTable, so the table is checked separately, bit by bit. These functions work
// on the raw register: a CRC starts from 0xFFFFFFFF and is inverted at the end, which lets a run
// continue from an earlier result.
uint32_t ReferenceCrc(uint32_t crc, const unsigned char *p, size_t n)
{
    while (n--)
        crc = crcTable[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

/* The table is the one of the reflected polynomial 0xEDB88320, rebuilt here bit by bit. */
TEST(Crc32, TableIsThePolynomials)
{
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        // Entry 128 shows the steps: seven shifts bring 0x80 down to 1, and the eighth shifts that
        // out and leaves 0xEDB88320.
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        ASSERT_EQ(c, crcTable[n]) << "entry " << n;
    }
}

TEST(Crc32, KnownValues)
{
    static const struct {
        const char *text;
        uint32_t crc;
    } cases[] = {{"", 0x00000000u}, {"a", 0xe8b7be43u}, {"123456789", 0xcbf43926u},
                 {"The quick brown fox jumps over the lazy dog", 0x414fa339u}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        size_t n = strlen(c.text);
        EXPECT_EQ(c.crc, ~UpdateCrc(0xFFFFFFFFu, (const unsigned char *)c.text, n));
    }
}

TEST(Crc32, RandomLengthsAndAlignments)
{
    const unsigned seed = 31337;
    printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    std::vector<unsigned char> buf(70000 + 64);
    for (auto &b : buf)
        b = (unsigned char)rng();
    for (int i = 0; i < 3000; i++) {
        // The largest offset and length, 63 + 69999, stay within the 70064 bytes.
        size_t offset = rng() % 64;
        size_t len = (i % 4 == 0) ? rng() % 70000 : rng() % 200;
        // Odd rounds begin as a new CRC does, even ones from an arbitrary register, as in the
        // middle of a run.
        uint32_t start = (i & 1) ? 0xFFFFFFFFu : (uint32_t)rng();
        const unsigned char *p = buf.data() + offset;
        uint32_t got = UpdateCrc(start, p, len);
        ASSERT_EQ(ReferenceCrc(start, p, len), got) << "offset " << offset << ", length " << len;
        ASSERT_EQ(got, UpdateCrcSliced(start, p, len)) << "offset " << offset << ", length " << len;
        /* zlib's crc32 pre- and post-conditions the register. */
        ASSERT_EQ((uint32_t)crc32(~start & 0xFFFFFFFFu, p, (uInt)len), ~got)
            << "offset " << offset << ", length " << len;
    }
}

/* Advancing in pieces gives the same register as one pass. */
TEST(Crc32, InPieces)
{
    std::mt19937 rng(5);
    std::vector<unsigned char> buf(100000);
    for (auto &b : buf)
        b = (unsigned char)rng();
    uint32_t whole = UpdateCrc(0xFFFFFFFFu, buf.data(), buf.size());
    uint32_t crc = 0xFFFFFFFFu;
    size_t pos = 0;
    while (pos < buf.size()) {
        // A piece has at least one byte, so the loop ends, and the last is cut to what remains.
        size_t n = std::min<size_t>(buf.size() - pos, 1 + rng() % 5000);
        crc = UpdateCrc(crc, buf.data() + pos, n);
        pos += n;
    }
    EXPECT_EQ(whole, crc);
}

}  // namespace
