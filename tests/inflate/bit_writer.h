/* A small Deflate bit writer for hand-built test streams: fields least significant bit first,
   Huffman codes most significant bit first (RFC 1951 section 3.1.1). */
#ifndef TK_TESTS_BIT_WRITER_H
#define TK_TESTS_BIT_WRITER_H

#include <stdint.h>

#include <vector>

#include "tests/inflate/inflate_harness.h"

struct BitWriter {
    Bytes bytes;
    uint64_t acc = 0;
    unsigned count = 0;

    /* A field of n bits, least significant bit first. */
    BitWriter &Bits(uint32_t value, unsigned n)
    {
        acc |= (uint64_t)(value & ((1ull << n) - 1)) << count;
        count += n;
        while (count >= 8) {
            bytes.push_back((unsigned char)acc);
            acc >>= 8;
            count -= 8;
        }
        return *this;
    }

    /* A Huffman code of len bits, sent from its most significant bit. */
    BitWriter &Code(uint32_t code, unsigned len)
    {
        for (unsigned i = len; i-- > 0;)
            Bits(code >> i, 1);
        return *this;
    }

    /* Block header: final flag, then the two-bit type. */
    BitWriter &Header(bool final, unsigned type) { return Bits(final ? 1 : 0, 1).Bits(type, 2); }

    BitWriter &Align()
    {
        if (count)
            Bits(0, 8 - count);
        return *this;
    }

    BitWriter &Byte(unsigned char b) { return Bits(b, 8); }

    Bytes Done()
    {
        Align();
        return bytes;
    }
};

/* Canonical Huffman codes for the given code lengths (RFC 1951 section 3.2.2). */
inline std::vector<uint32_t> CanonicalCodes(const std::vector<unsigned> &lens)
{
    unsigned count[16] = {0};
    for (unsigned l : lens)
        count[l]++;
    count[0] = 0;
    uint32_t next[16] = {0};
    for (unsigned len = 2; len < 16; len++)
        next[len] = (next[len - 1] + count[len - 1]) << 1;
    std::vector<uint32_t> codes(lens.size());
    for (size_t s = 0; s < lens.size(); s++)
        if (lens[s])
            codes[s] = next[lens[s]]++;
    return codes;
}

/* The fixed literal/length code (RFC 1951 section 3.2.6). */
inline void FixedSymbol(BitWriter &w, unsigned sym)
{
    if (sym < 144)
        w.Code(0x30 + sym, 8);
    else if (sym < 256)
        w.Code(0x190 + sym - 144, 9);
    else if (sym < 280)
        w.Code(sym - 256, 7);
    else
        w.Code(0xC0 + sym - 280, 8);
}

/* Length symbol and extra bits for a match length 3..258, distance symbol and extra bits for a
   distance 1..32768 (RFC 1951 section 3.2.5). */
struct SymbolExtra {
    unsigned sym, extra, bits;
};

inline SymbolExtra LengthSymbol(unsigned len)
{
    static const unsigned base[29] = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const unsigned extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    unsigned i = 28;
    if (len != 258)
        for (i = 0; i + 1 < 28 && base[i + 1] <= len; i++) {
        }
    return {257 + i, len - base[i], extra[i]};
}

inline SymbolExtra DistSymbol(unsigned dist)
{
    static const unsigned base[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,
                                      33,   49,   65,   97,   129,  193,   257,   385,   513,   769,
                                      1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
    unsigned i = 0;
    while (i + 1 < 30 && base[i + 1] <= dist)
        i++;
    return {i, dist - base[i], i < 4 ? 0 : i / 2 - 1};
}

/* A match in the fixed code. */
inline void FixedMatch(BitWriter &w, unsigned len, unsigned dist)
{
    SymbolExtra l = LengthSymbol(len);
    FixedSymbol(w, l.sym);
    w.Bits(l.extra, l.bits);
    SymbolExtra d = DistSymbol(dist);
    w.Code(d.sym, 5);
    w.Bits(d.extra, d.bits);
}

#endif
