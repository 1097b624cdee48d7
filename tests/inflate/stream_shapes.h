/* Deflate streams of shapes that cost a decoder per block rather than per byte: empty fixed
   blocks, empty stored blocks, and blocks that each carry a full dynamic code table. The decoder
   tests decode them for correctness; bench/inflate_shapes.cpp times them against zlib. */
#ifndef TK_TESTS_STREAM_SHAPES_H
#define TK_TESTS_STREAM_SHAPES_H

#include <stddef.h>

#include <vector>

#include "tests/inflate/bit_writer.h"

/* blocks fixed-Huffman blocks that hold only their end-of-block code; the last is final. */
inline Bytes EmptyFixedBlocks(size_t blocks)
{
    BitWriter w;
    for (size_t i = 0; i < blocks; i++) {
        w.Header(i + 1 == blocks, 1);
        FixedSymbol(w, 256);
    }
    return w.Done();
}

/* blocks stored blocks of length 0; the last is final. */
inline Bytes EmptyStoredBlocks(size_t blocks)
{
    BitWriter w;
    for (size_t i = 0; i < blocks; i++) {
        w.Header(i + 1 == blocks, 0).Align();
        w.Bits(0, 16).Bits(0xFFFF, 16);
    }
    return w.Done();
}

/* blocks dynamic blocks, each with all 286 literal/length and 30 distance codes, every length sent
   on its own (the largest header there is), holding one literal, literal(i), and the end of block.
   The literal/length code: symbols 0..225 of 8 bits, 226..285 of 9; the distance code: two
   codes of 4 bits and 28 of 5. Both are complete. */
inline Bytes FullDynamicBlocks(size_t blocks, unsigned char (*literal)(size_t) = nullptr)
{
    static const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::vector<unsigned> lit(286), dist(30);
    for (unsigned s = 0; s < 286; s++)
        lit[s] = s < 226 ? 8 : 9;
    for (unsigned s = 0; s < 30; s++)
        dist[s] = s < 2 ? 4 : 5;
    std::vector<uint32_t> litCodes = CanonicalCodes(lit);
    BitWriter w;
    for (size_t i = 0; i < blocks; i++) {
        /* The code-length code: lengths 0..15 with four bits each, a complete code in which the
           canonical code of length l is l itself. */
        w.Header(i + 1 == blocks, 2).Bits(286 - 257, 5).Bits(30 - 1, 5).Bits(15, 4);
        for (unsigned k = 0; k < 19; k++)
            w.Bits(order[k] < 16 ? 4 : 0, 3);
        for (unsigned l : lit)
            w.Code(l, 4);
        for (unsigned l : dist)
            w.Code(l, 4);
        unsigned char c = literal ? literal(i) : (unsigned char)('A' + i % 26);
        w.Code(litCodes[c], lit[c]);
        w.Code(litCodes[256], lit[256]);
    }
    return w.Done();
}

/* The output of FullDynamicBlocks with the default literals. */
inline Bytes FullDynamicOutput(size_t blocks)
{
    Bytes out;
    for (size_t i = 0; i < blocks; i++)
        out.push_back((unsigned char)('A' + i % 26));
    return out;
}

#endif
