/* The Deflate decoder against hand-built streams (every block type and every error), streams of
   zlib and libdeflate, window wrap-round and data that ends early. zlib's inflate is the oracle. */
#include <stdio.h>
#include <string.h>

#include <random>

#include <gtest/gtest.h>
#include <zlib.h>
#ifdef TK_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include "tests/inflate/bit_writer.h"
#include "tests/inflate/inflate_harness.h"
#include "tests/inflate/stream_shapes.h"

namespace {

const size_t kChunkSizes[] = {1, 2, 3, 7, 16, 17, 64, 4093, 28672};

Bytes Text(const char *s) { return Bytes(s, s + strlen(s)); }

/* Runs stream in every chunk size and checks the common rules: the result, the output when the
   stream is valid, no FillInput after the end, whole-window flushes, and zlib's verdict. */
void ExpectDecode(const Bytes &stream, InflateResult expected, const Bytes *output)
{
    Bytes zout;
    bool zok = ZlibInflate(stream, &zout);
    EXPECT_EQ(expected == INFLATE_DONE, zok) << "zlib's verdict differs from the expected one";
    for (size_t chunk : kChunkSizes) {
        SCOPED_TRACE("chunk size " + std::to_string(chunk));
        InflateRun r = RunInflate(stream, chunk);
        EXPECT_EQ(expected, r.result);
        EXPECT_EQ(0, r.fillsAfterEnd);
        EXPECT_TRUE(r.FlushesWhole());
        if (expected == INFLATE_DONE && output) {
            EXPECT_EQ(*output, r.output) << "got " << Describe(r.output) << ", want " << Describe(*output);
            EXPECT_EQ(zout, r.output);
        }
        if (chunk > 64 && stream.size() < chunk)
            break;  /* every larger chunk holds the whole stream, as this one did */
    }
}

/* A dynamic block header whose code-length code gives the lengths 0..15 four bits each (16 codes
   of four bits: a complete code) and sends every length on its own. */
void DynamicHeader(BitWriter &w, bool final, const std::vector<unsigned> &lit,
                   const std::vector<unsigned> &dist)
{
    static const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    w.Header(final, 2).Bits((unsigned)lit.size() - 257, 5).Bits((unsigned)dist.size() - 1, 5).Bits(15, 4);
    for (unsigned i = 0; i < 19; i++)
        w.Bits(order[i] < 16 ? 4 : 0, 3);
    for (unsigned l : lit)
        w.Code(l, 4);  /* canonical code of symbol l among 16 four-bit codes is l itself */
    for (unsigned l : dist)
        w.Code(l, 4);
}

/* A header with code-length-code lengths of the caller's choosing; the caller writes the rest. */
void RawDynamicHeader(BitWriter &w, unsigned hlit, unsigned hdist, const std::vector<unsigned> &pre)
{
    static const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    w.Header(true, 2).Bits(hlit, 5).Bits(hdist, 5).Bits(19 - 4, 4);
    for (unsigned i = 0; i < 19; i++)
        w.Bits(pre[order[i]], 3);
}

/* Literal/length lengths: 'a', 'b', end of block and length symbol 257 (length 3), two bits
   each: a complete code. */
std::vector<unsigned> SmallLitLens()
{
    std::vector<unsigned> lens(258, 0);
    lens['a'] = 2;
    lens['b'] = 2;
    lens[256] = 2;
    lens[257] = 2;
    return lens;
}

struct Case {
    const char *name;
    const char *what;  /* what the stream exercises and the result it must give */
    Bytes (*make)();
    InflateResult result;
    const char *output;  /* when result is INFLATE_DONE */
};

const Case kCases[] = {
    {"stored_empty", "a final stored block of length 0 decodes to nothing",
     [] { return BitWriter().Header(true, 0).Align().Bits(0, 16).Bits(0xFFFF, 16).Done(); }, INFLATE_DONE, ""},
    {"stored_two_blocks", "a non-final stored block then a final one: their bytes in order",
     [] {
         BitWriter w;
         w.Header(false, 0).Align().Bits(2, 16).Bits(0xFFFD, 16).Byte('a').Byte('b');
         w.Header(true, 0).Align().Bits(1, 16).Bits(0xFFFE, 16).Byte('c');
         return w.Done();
     },
     INFLATE_DONE, "abc"},
    {"stored_after_fixed", "a fixed block of 'x' with bits left in the buffer, then a stored block "
                           "that starts at the next byte boundary",
     [] {
         BitWriter w;
         w.Header(false, 1);
         FixedSymbol(w, 'x');
         FixedSymbol(w, 256);
         w.Header(true, 0).Align().Bits(3, 16).Bits(0xFFFC, 16).Byte('y').Byte('z').Byte('!');
         return w.Done();
     },
     INFLATE_DONE, "xyz!"},
    {"stored_bad_complement", "a stored block whose NLEN is not the complement of LEN is a bad header",
     [] { return BitWriter().Header(true, 0).Align().Bits(1, 16).Bits(0xFFFF, 16).Byte('a').Done(); },
     INFLATE_BAD_HEADER, nullptr},
    {"stored_truncated", "a stored block of 5 bytes of which 3 are present is bad data",
     [] { return BitWriter().Header(true, 0).Align().Bits(5, 16).Bits(0xFFFA, 16).Byte('a').Byte('b').Byte('c').Done(); },
     INFLATE_BAD_DATA, nullptr},
    {"stored_header_truncated", "a stored block that ends inside LEN is bad data",
     [] { return BitWriter().Header(true, 0).Align().Byte(4).Done(); }, INFLATE_BAD_DATA, nullptr},
    {"block_type_3", "the reserved block type 3 is a bad header",
     [] { return BitWriter().Header(true, 3).Bits(0, 13).Done(); }, INFLATE_BAD_HEADER, nullptr},
    {"empty_input", "no data at all is bad data", [] { return Bytes(); }, INFLATE_BAD_DATA, nullptr},
    {"no_final_block", "a non-final fixed block followed by the end of the data is bad data",
     [] {
         BitWriter w;
         w.Header(false, 1);
         FixedSymbol(w, 'q');
         FixedSymbol(w, 256);
         return w.Done();
     },
     INFLATE_BAD_DATA, nullptr},
    {"fixed_no_end", "a fixed block whose data ends before its end-of-block code is bad data",
     [] {
         BitWriter w;
         w.Header(true, 1);
         for (char c : std::string("unfinished"))
             FixedSymbol(w, (unsigned char)c);
         return w.Done();
     },
     INFLATE_BAD_DATA, nullptr},
    {"fixed_literals", "literals of both fixed literal code lengths (8 and 9 bits) and the 7-bit end "
                       "of block",
     [] {
         BitWriter w;
         w.Header(true, 1);
         for (unsigned c : {0x68u, 0x69u, 0x00u, 0x8Fu, 0x90u, 0xFFu})
             FixedSymbol(w, c);
         FixedSymbol(w, 256);
         return w.Done();
     },
     INFLATE_DONE, "hi\x00\x8f\x90\xff"},
    {"fixed_run", "distance 1 and lengths 258, 3 and 10 repeat the last byte (a run of 272 'r')",
     [] {
         BitWriter w;
         w.Header(true, 1);
         FixedSymbol(w, 'r');
         FixedMatch(w, 258, 1);
         FixedMatch(w, 3, 1);
         FixedMatch(w, 10, 1);
         FixedSymbol(w, 256);
         return w.Done();
     },
     INFLATE_DONE, nullptr},
    {"fixed_overlap", "distance 3 with length 12 copies its own output: abcabcabcabcabc",
     [] {
         BitWriter w;
         w.Header(true, 1);
         for (char c : std::string("abc"))
             FixedSymbol(w, (unsigned char)c);
         FixedMatch(w, 12, 3);
         FixedSymbol(w, 256);
         return w.Done();
     },
     INFLATE_DONE, "abcabcabcabcabc"},
    {"fixed_too_far", "a distance of 2 after one byte of output reaches before the data: bad data",
     [] {
         BitWriter w;
         w.Header(true, 1);
         FixedSymbol(w, 'a');
         FixedMatch(w, 3, 2);
         FixedSymbol(w, 256);
         return w.Done();
     },
     INFLATE_BAD_DATA, nullptr},
    {"fixed_symbol_286", "literal/length symbol 286 exists in the fixed code but is invalid: bad data",
     [] {
         BitWriter w;
         w.Header(true, 1);
         FixedSymbol(w, 'a');
         FixedSymbol(w, 286);
         FixedSymbol(w, 256);
         return w.Done();
     },
     INFLATE_BAD_DATA, nullptr},
    {"fixed_distance_30", "distance symbol 30 exists in the fixed code but is invalid: bad data",
     [] {
         BitWriter w;
         w.Header(true, 1);
         FixedSymbol(w, 'a');
         FixedSymbol(w, 257);
         w.Code(30, 5);
         FixedSymbol(w, 256);
         return w.Done();
     },
     INFLATE_BAD_DATA, nullptr},
    {"dynamic_small", "a dynamic block with four 2-bit literal/length codes and one 1-bit distance "
                      "code (the incomplete single code allowed): ab, a match of 3 at distance 1",
     [] {
         BitWriter w;
         DynamicHeader(w, true, SmallLitLens(), {1});
         std::vector<uint32_t> c = CanonicalCodes(SmallLitLens());
         w.Code(c['a'], 2).Code(c['b'], 2).Code(c[257], 2).Code(0, 1).Code(c[256], 2);
         return w.Done();
     },
     INFLATE_DONE, "abbbb"},
    {"dynamic_repeats", "code lengths sent with repeat codes 18, 17 and 16, the run of code 16 crossing "
                        "from the literal/length lengths into the distance lengths: ababa",
     [] {
         /* Code-length code: 0, 2 and 16 two bits, 17 and 18 three bits (complete). */
         std::vector<unsigned> pre(19, 0);
         pre[0] = pre[2] = pre[16] = 2;
         pre[17] = pre[18] = 3;
         std::vector<uint32_t> pc = CanonicalCodes(pre);
         BitWriter w;
         RawDynamicHeader(w, 1, 3, pre);           /* 258 literal/length and 4 distance lengths */
         w.Code(pc[18], 3).Bits(97 - 11, 7);       /* lengths 0..96: zero */
         w.Code(pc[2], 2).Code(pc[2], 2);          /* 'a' and 'b': two bits */
         w.Code(pc[18], 3).Bits(138 - 11, 7);      /* 99..236: zero */
         w.Code(pc[17], 3).Bits(10 - 3, 3);        /* 237..246: zero */
         w.Code(pc[17], 3).Bits(9 - 3, 3);         /* 247..255: zero */
         w.Code(pc[2], 2);                         /* 256: two bits */
         w.Code(pc[16], 2).Bits(5 - 3, 2);         /* 257 and distances 0..3: two bits */
         /* Literal/length codes 00 01 10 11 for 'a', 'b', 256, 257; distance codes 00..11 for
            distances 1..4. */
         w.Code(0, 2).Code(1, 2).Code(3, 2).Code(1, 2).Code(2, 2);
         return w.Done();
     },
     INFLATE_DONE, "ababa"},
    {"dynamic_too_many_lit", "HLIT of 30 (287 literal/length codes) is a bad header",
     [] {
         BitWriter w;
         w.Header(true, 2).Bits(30, 5).Bits(0, 5).Bits(15, 4);
         for (int i = 0; i < 19; i++)
             w.Bits(4, 3);
         return w.Done();
     },
     INFLATE_BAD_HEADER, nullptr},
    {"dynamic_too_many_dist", "HDIST of 30 (31 distance codes) is a bad header",
     [] {
         BitWriter w;
         w.Header(true, 2).Bits(0, 5).Bits(30, 5).Bits(15, 4);
         for (int i = 0; i < 19; i++)
             w.Bits(4, 3);
         return w.Done();
     },
     INFLATE_BAD_HEADER, nullptr},
    {"dynamic_precode_oversubscribed", "19 code-length codes of one bit are over-subscribed: a bad header",
     [] {
         BitWriter w;
         RawDynamicHeader(w, 0, 0, std::vector<unsigned>(19, 1));
         w.Bits(0, 32);
         return w.Done();
     },
     INFLATE_BAD_HEADER, nullptr},
    {"dynamic_precode_incomplete", "three code-length codes of two bits leave the code incomplete: a bad header",
     [] {
         std::vector<unsigned> pre(19, 0);
         pre[0] = pre[1] = pre[2] = 2;
         BitWriter w;
         RawDynamicHeader(w, 0, 0, pre);
         w.Bits(0, 32);
         return w.Done();
     },
     INFLATE_BAD_HEADER, nullptr},
    {"dynamic_repeat_first", "repeat code 16 as the very first length has nothing to repeat: a bad header",
     [] {
         BitWriter w;
         std::vector<unsigned> pre(19, 0);
         pre[0] = pre[16] = 1;
         RawDynamicHeader(w, 0, 0, pre);
         w.Code(1, 1).Bits(0, 2);  /* symbol 16 is the second one-bit code */
         w.Bits(0, 32);
         return w.Done();
     },
     INFLATE_BAD_HEADER, nullptr},
    {"dynamic_repeat_overrun", "a zero run (code 18, 138 zeros) beyond the 258 lengths announced: a bad header",
     [] {
         std::vector<unsigned> pre(19, 0);
         pre[18] = 1;
         pre[0] = 1;
         BitWriter w;
         RawDynamicHeader(w, 0, 0, pre);
         w.Code(1, 1).Bits(127, 7).Code(1, 1).Bits(127, 7);  /* 276 > 258 */
         w.Bits(0, 32);
         return w.Done();
     },
     INFLATE_BAD_HEADER, nullptr},
    {"dynamic_no_end_of_block", "literal/length lengths without a code for 256 are a bad header",
     [] {
         std::vector<unsigned> lit(257, 0);
         lit['a'] = 1;
         lit['b'] = 1;
         BitWriter w;
         DynamicHeader(w, true, lit, {1});
         w.Bits(0, 16);
         return w.Done();
     },
     INFLATE_BAD_HEADER, nullptr},
    {"dynamic_lit_oversubscribed", "three literal/length codes of one bit are over-subscribed: a bad header",
     [] {
         std::vector<unsigned> lit(257, 0);
         lit['a'] = lit['b'] = lit[256] = 1;
         BitWriter w;
         DynamicHeader(w, true, lit, {1});
         w.Bits(0, 16);
         return w.Done();
     },
     INFLATE_BAD_HEADER, nullptr},
    {"dynamic_lit_incomplete", "three literal/length codes of two bits are incomplete: a bad header",
     [] {
         std::vector<unsigned> lit(257, 0);
         lit['a'] = lit['b'] = lit[256] = 2;
         BitWriter w;
         DynamicHeader(w, true, lit, {1});
         w.Bits(0, 16);
         return w.Done();
     },
     INFLATE_BAD_HEADER, nullptr},
    {"dynamic_dist_oversubscribed", "three distance codes of one bit are over-subscribed: a bad header",
     [] {
         BitWriter w;
         DynamicHeader(w, true, SmallLitLens(), {1, 1, 1});
         w.Bits(0, 16);
         return w.Done();
     },
     INFLATE_BAD_HEADER, nullptr},
    {"dynamic_no_distances", "a block without distance codes decodes literals, but a match fails: bad data",
     [] {
         BitWriter w;
         DynamicHeader(w, true, SmallLitLens(), {0});
         std::vector<uint32_t> c = CanonicalCodes(SmallLitLens());
         w.Code(c['a'], 2).Code(c[257], 2).Bits(0, 8).Code(c[256], 2);
         return w.Done();
     },
     INFLATE_BAD_DATA, nullptr},
    {"dynamic_only_literals", "a block without distance codes and only literals decodes: ba",
     [] {
         BitWriter w;
         DynamicHeader(w, true, SmallLitLens(), {0});
         std::vector<uint32_t> c = CanonicalCodes(SmallLitLens());
         w.Code(c['b'], 2).Code(c['a'], 2).Code(c[256], 2);
         return w.Done();
     },
     INFLATE_DONE, "ba"},
    {"dynamic_long_codes", "a literal/length code with lengths 1 to 15 (the longer ones through the "
                           "subtables): the bytes 0x00..0x0e, each decoded once",
     [] {
         /* Lengths 1, 2, ..., 15 and 15 again: a complete code. */
         std::vector<unsigned> lit(257, 0);
         lit[256] = 1;
         for (unsigned i = 0; i < 14; i++)
             lit[i] = i + 2;    /* bytes 0..13: lengths 2..15 */
         lit[14] = 15;          /* byte 14: the second 15-bit code */
         BitWriter w;
         DynamicHeader(w, true, lit, {1});
         std::vector<uint32_t> c = CanonicalCodes(lit);
         for (unsigned i = 0; i < 15; i++)
             w.Code(c[i], lit[i]);
         w.Code(c[256], 1);
         return w.Done();
     },
     INFLATE_DONE, nullptr},
};

Bytes CaseOutput(const Case &c)
{
    if (!strcmp(c.name, "fixed_run"))
        return Bytes(272, 'r');
    if (!strcmp(c.name, "fixed_literals"))
        return Bytes({'h', 'i', 0x00, 0x8F, 0x90, 0xFF});
    if (!strcmp(c.name, "dynamic_long_codes")) {
        Bytes b;
        for (unsigned i = 0; i < 15; i++)
            b.push_back((unsigned char)i);
        return b;
    }
    return Text(c.output ? c.output : "");
}

TEST(InflateCorpus, HandBuiltStreams)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.what);
        Bytes stream = c.make();
        Bytes want = CaseOutput(c);
        ExpectDecode(stream, c.result, &want);
    }
}

/* Test data: text-like words, random bytes, and long repeats, seeded and printed. */
Bytes MakeData(unsigned seed, size_t size, int kind)
{
    std::mt19937 rng(seed);
    Bytes b;
    b.reserve(size);
    static const char *words[] = {"the ", "archive ", "entry ", "window ", "of ", "data ", "setup ",
                                  "folder ", "\n", "deflate ", "a ", "is ", "block ", "Huffman "};
    while (b.size() < size) {
        switch (kind) {
        case 0: {
            const char *w = words[rng() % 14];
            b.insert(b.end(), w, w + strlen(w));
            break;
        }
        case 1:
            b.push_back((unsigned char)rng());
            break;
        default: {
            /* Runs, copies from far back, and noise: exercises every distance range. */
            unsigned r = rng() % 4;
            if (r == 0 || b.size() < 300) {
                b.push_back((unsigned char)rng());
            } else if (r == 1) {
                b.insert(b.end(), rng() % 300, (unsigned char)rng());
            } else {
                size_t back = 1 + rng() % std::min<size_t>(b.size(), 40000);
                size_t len = 3 + rng() % 300;
                for (size_t i = 0; i < len; i++)
                    b.push_back(b[b.size() - back]);
            }
        }
        }
    }
    b.resize(size);
    return b;
}

/* Shapes whose cost is per block: many empty fixed blocks (whose tables are built once), empty
   stored blocks, and blocks that each carry a full dynamic table. Decoded in every chunk size,
   against zlib; bench/inflate_shapes.cpp gives their speed. */
TEST(InflateShapes, BlocksOfEveryKindInLongRuns)
{
    const Bytes none;
    struct Case {
        const char *what;
        Bytes stream;
        Bytes output;
    };
    const Case cases[] = {
        {"one empty fixed block", EmptyFixedBlocks(1), none},
        {"5,000 empty fixed blocks", EmptyFixedBlocks(5000), none},
        {"one empty stored block", EmptyStoredBlocks(1), none},
        {"5,000 empty stored blocks", EmptyStoredBlocks(5000), none},
        {"one full dynamic block", FullDynamicBlocks(1), FullDynamicOutput(1)},
        {"300 full dynamic blocks", FullDynamicBlocks(300), FullDynamicOutput(300)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExpectDecode(c.stream, INFLATE_DONE, &c.output);
    }
    /* The fixed tables built once serve every later stream: a fixed block with data decodes
       the same after runs of empty ones. */
    Bytes text = MakeData(7, 70000, 0);
    Bytes fixed = ZlibDeflate(text, 6, Z_FIXED);
    ExpectDecode(fixed, INFLATE_DONE, &text);
}

TEST(InflateZlib, EveryLevelAndStrategy)
{
    const unsigned seed = 20261218;
    printf("seed %u\n", seed);
    static const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    static const char *strategyNames[] = {"default", "filtered", "huffman", "rle", "fixed"};
    for (int kind = 0; kind < 3; kind++) {
        Bytes data = MakeData(seed + kind, 150000 + 977 * kind, kind);
        for (int s = 0; s < 5; s++)
            for (int level = 0; level <= 9; level++) {
                SCOPED_TRACE("data kind " + std::to_string(kind) + ", level " + std::to_string(level) +
                             ", strategy " + strategyNames[s]);
                Bytes stream = ZlibDeflate(data, level, strategies[s]);
                for (size_t chunk : {(size_t)28672, (size_t)1000, (size_t)17}) {
                    InflateRun r = RunInflate(stream, chunk);
                    ASSERT_EQ(INFLATE_DONE, r.result) << "chunk " << chunk;
                    ASSERT_TRUE(r.output == data) << "chunk " << chunk << ": got " << Describe(r.output);
                    EXPECT_TRUE(r.FlushesWhole());
                    EXPECT_EQ(stream.size(), r.bytesDelivered);
                }
            }
    }
}

TEST(InflateZlib, ByteAtATimeInput)
{
    Bytes data = MakeData(7, 70000, 2);
    Bytes stream = ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY);
    InflateRun r = RunInflate(stream, 1);
    ASSERT_EQ(INFLATE_DONE, r.result);
    EXPECT_TRUE(r.output == data);
}

/* Bytes after the final block are left unread: the decoder takes input only as far as it needs. */
TEST(InflateZlib, StopsAtTheFinalBlock)
{
    Bytes data = MakeData(11, 40000, 0);
    Bytes stream = ZlibDeflate(data, 9, Z_DEFAULT_STRATEGY);
    size_t length = stream.size();
    stream.insert(stream.end(), 5000, 0xA5);
    for (size_t chunk : {(size_t)1, (size_t)3}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        InflateRun r = RunInflate(stream, chunk);
        ASSERT_EQ(INFLATE_DONE, r.result);
        EXPECT_TRUE(r.output == data);
        EXPECT_LE(r.bytesDelivered, length + chunk - 1);
    }
    InflateRun r = RunInflate(stream, 28672);
    ASSERT_EQ(INFLATE_DONE, r.result);
    EXPECT_TRUE(r.output == data);
}

/* Data that ends before the final block, cut at every byte of a small stream and at random
   places in a large one: a nonzero result, no FillInput after the end, and no byte output that
   the full stream does not have at that place. */
TEST(InflateTruncated, EveryCut)
{
    const unsigned seed = 99;
    printf("seed %u\n", seed);
    Bytes small = MakeData(seed, 3000, 2);
    Bytes smallStream = ZlibDeflate(small, 6, Z_DEFAULT_STRATEGY);
    Bytes large = MakeData(seed + 1, 300000, 2);
    std::vector<std::pair<Bytes *, Bytes>> streams = {
        {&small, smallStream},
        {&small, ZlibDeflate(small, 0, Z_DEFAULT_STRATEGY)},
        {&small, ZlibDeflate(small, 6, Z_FIXED)},
        {&large, ZlibDeflate(large, 6, Z_DEFAULT_STRATEGY)}};
    std::mt19937 rng(seed);
    for (auto &s : streams) {
        const Bytes &stream = s.second;
        std::vector<size_t> cuts;
        if (stream.size() < 5000)
            for (size_t n = 0; n < stream.size(); n++)
                cuts.push_back(n);
        else
            for (int i = 0; i < 60; i++)
                cuts.push_back(rng() % stream.size());
        for (size_t n : cuts) {
            Bytes cut(stream.begin(), stream.begin() + (ptrdiff_t)n);
            for (size_t chunk : {(size_t)1, (size_t)28672}) {
                InflateRun r = RunInflate(cut, chunk);
                ASSERT_NE(INFLATE_DONE, r.result) << "cut at " << n << " of " << stream.size() << ", chunk " << chunk;
                ASSERT_EQ(0, r.fillsAfterEnd);
                ASSERT_LE(r.output.size(), s.first->size());
                ASSERT_TRUE(std::equal(r.output.begin(), r.output.end(), s.first->begin()))
                    << "cut at " << n;
            }
        }
    }
}

/* Random literals and matches in the fixed code, with distances up to 32,768 and lengths up to
   258, so that sources and destinations cross the window's end; checked against the expansion
   of the same operations and against zlib. */
TEST(InflateWindow, WrapRound)
{
    const unsigned seed = 4242;
    printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    BitWriter w;
    Bytes want;
    w.Header(true, 1);
    while (want.size() < 200000) {
        unsigned r = rng() % 8;
        if (want.size() < 32768 || r < 3) {
            unsigned char c = (unsigned char)rng();
            FixedSymbol(w, c);
            want.push_back(c);
            continue;
        }
        unsigned len = r == 3 ? 258 : 3 + rng() % 256;
        unsigned dist = r == 4 ? 32768 : r == 5 ? 32768 - rng() % 300 : 1 + rng() % 32768;
        FixedMatch(w, len, dist);
        for (unsigned i = 0; i < len; i++)
            want.push_back(want[want.size() - dist]);
    }
    FixedSymbol(w, 256);
    Bytes stream = w.Done();
    ExpectDecode(stream, INFLATE_DONE, &want);
}

/* Matches whose source starts in the previous lap and whose last one to nine bytes come from the
   window's start: the copy must write exactly those bytes, for the bytes behind them still hold
   the previous lap, which the next matches at distances 32,768 and 32,767 read. */
TEST(InflateWindow, WrappedMatchTailsOfEveryLength)
{
    for (unsigned tail = 1; tail <= 9; tail++) {
        SCOPED_TRACE("bytes from the window's start: " + std::to_string(tail));
        std::mt19937 rng(tail);
        BitWriter w;
        Bytes want;
        w.Header(true, 1);
        for (unsigned i = 0; i < 32768 + 100; i++) {
            unsigned char c = (unsigned char)rng();
            FixedSymbol(w, c);
            want.push_back(c);
        }
        /* 100 bytes into the second lap, a match of 10 at distance 110 - tail takes 10 - tail
           bytes from the first lap and tail bytes from the second. */
        const unsigned dist = 110 - tail;
        for (unsigned len : {10u, 3u, 3u}) {
            unsigned d = len == 10 ? dist : want.size() % 2 ? 32767 : 32768;
            FixedMatch(w, len, d);
            for (unsigned i = 0; i < len; i++)
                want.push_back(want[want.size() - d]);
        }
        for (unsigned i = 0; i < 300; i++) {
            unsigned char c = (unsigned char)rng();
            FixedSymbol(w, c);
            want.push_back(c);
        }
        FixedSymbol(w, 256);
        ExpectDecode(w.Done(), INFLATE_DONE, &want);
    }
}

/* A match that ends exactly at the window's end in the fast loop, then more symbols of the same
   block (decoded by the careful path at the window's start), a stored block and a fixed one. */
TEST(InflateWindow, MatchEndsAtTheWindowsEnd)
{
    for (unsigned lead : {32768u - 258u, 32768u - 259u, 32768u - 300u}) {
        SCOPED_TRACE("literals before the match: " + std::to_string(lead));
        std::mt19937 rng(lead);
        BitWriter w;
        Bytes want;
        w.Header(false, 1);
        for (unsigned i = 0; i < lead; i++) {
            unsigned char c = (unsigned char)rng();
            FixedSymbol(w, c);
            want.push_back(c);
        }
        unsigned len = 32768 - lead > 258 ? 258 : 32768 - lead;
        FixedMatch(w, len, 100);
        for (unsigned i = 0; i < len; i++)
            want.push_back(want[want.size() - 100]);
        FixedSymbol(w, 'f');
        FixedMatch(w, 5, 1);
        /* Enough data behind the match that the fast loop, not the careful path, decodes it. */
        for (unsigned i = 0; i < 64; i++) {
            unsigned char c = (unsigned char)rng();
            FixedSymbol(w, c);
        }
        FixedSymbol(w, 256);
        w.Header(false, 0).Align().Bits(2, 16).Bits(0xFFFD, 16).Byte('s').Byte('t');
        w.Header(true, 1);
        FixedSymbol(w, 'e');
        FixedSymbol(w, 256);
        Bytes stream = w.Done();
        for (unsigned char c : std::string("ffffff"))
            want.push_back(c);
        std::mt19937 again(lead);
        for (unsigned i = 0; i < lead; i++)
            again();
        for (unsigned i = 0; i < 64; i++)
            want.push_back((unsigned char)again());
        for (unsigned char c : std::string("ste"))
            want.push_back(c);
        ExpectDecode(stream, INFLATE_DONE, &want);
    }
}

/* Short stored blocks right after a Huffman block that the fast loop ended, so that LEN, NLEN,
   the stored bytes and the next block's first bits all come from the bit buffer. */
TEST(InflateStored, ShortBlocksFromTheBitBuffer)
{
    std::mt19937 rng(8);
    for (unsigned storedLen : {0u, 1u, 2u, 3u, 5u}) {
        SCOPED_TRACE("stored length " + std::to_string(storedLen));
        BitWriter w;
        Bytes want;
        for (int block = 0; block < 3; block++) {
            w.Header(false, 1);
            for (int i = 0; i < 200; i++) {
                unsigned char c = (unsigned char)rng();
                FixedSymbol(w, c);
                want.push_back(c);
            }
            FixedSymbol(w, 256);
            w.Header(false, 0).Align().Bits(storedLen, 16).Bits(~storedLen & 0xFFFF, 16);
            for (unsigned i = 0; i < storedLen; i++) {
                w.Byte((unsigned char)('A' + i));
                want.push_back((unsigned char)('A' + i));
            }
        }
        w.Header(true, 1);
        for (int i = 0; i < 200; i++) {
            FixedSymbol(w, 'z');
            want.push_back('z');
        }
        FixedSymbol(w, 256);
        ExpectDecode(w.Done(), INFLATE_DONE, &want);
    }
}

/* A stored block of 65,535 bytes crosses the window's end; so do several of them in a row. */
TEST(InflateWindow, StoredAcrossTheEnd)
{
    Bytes data = MakeData(5, 200000, 1);
    Bytes stream = ZlibDeflate(data, 0, Z_DEFAULT_STRATEGY);
    ExpectDecode(stream, INFLATE_DONE, &data);
}

/* ---- The fast loop's edges ---- */

/* A fixed-code block of literals and matches, with the output they stand for. */
struct FixedStream {
    BitWriter w;
    Bytes want;

    explicit FixedStream(bool final = true) { w.Header(final, 1); }

    void Literals(std::mt19937 &rng, size_t n)
    {
        for (size_t i = 0; i < n; i++) {
            unsigned char c = (unsigned char)rng();
            FixedSymbol(w, c);
            want.push_back(c);
        }
    }

    void Match(unsigned len, unsigned dist)
    {
        FixedMatch(w, len, dist);
        for (unsigned i = 0; i < len; i++)
            want.push_back(want[want.size() - dist]);
    }

    /* Matches at the three farthest distances but one: they read the window's slots just behind
       the last match, which still hold the previous lap; a copy that wrote past its end shows. */
    void FarReads()
    {
        Match(3, 32768);
        Match(3, 32767);
        Match(4, 32761);
    }

    Bytes End()
    {
        FixedSymbol(w, 256);
        return w.Done();
    }
};

/* Decodes stream in a few chunk sizes (the input boundary falling at other places each time)
   and compares with the expected output. */
void ExpectOutput(const Bytes &stream, const Bytes &want, std::initializer_list<size_t> chunks)
{
    for (size_t chunk : chunks) {
        SCOPED_TRACE("chunk size " + std::to_string(chunk));
        InflateRun r = RunInflate(stream, chunk);
        ASSERT_EQ(INFLATE_DONE, r.result);
        ASSERT_TRUE(r.output == want) << "got " << Describe(r.output) << ", want " << Describe(want);
        ASSERT_TRUE(r.FlushesWhole());
    }
}

/* Literals and matches of every length class (the 2-, 4- and 8-byte pieces of a copy and the run
   of one byte) that end from 3 bytes before the window's end to 3 bytes after it (the end of
   its second lap), and literal runs of one to three that do the same; behind each, reads of the
   previous lap. */
TEST(InflateFastLoop, OutputEndsAtEveryOffsetOfTheWindowsEnd)
{
    for (unsigned len : {0u, 1u, 2u, 3u, 4u, 7u, 8u, 9u, 16u, 17u, 258u}) {
        for (unsigned dist : {1u, 5u, 100u}) {
            if (len < 3 && dist != 1)
                continue;  /* a literal run: one pass is enough */
            for (int offset = -3; offset <= 3; offset++) {
                SCOPED_TRACE((len < 3 ? "literals: " + std::to_string(len + 1)
                                      : "match of " + std::to_string(len) + " at distance " + std::to_string(dist)) +
                             ", ending " + std::to_string(offset) + " from the window's end");
                std::mt19937 rng(len * 100 + dist + (unsigned)(offset + 3));
                FixedStream f;
                unsigned count = len < 3 ? len + 1 : len;
                f.Literals(rng, (size_t)(2 * 32768 + offset - (int)count));  /* in the second lap */
                if (len < 3)
                    f.Literals(rng, count);
                else
                    f.Match(len, dist);
                f.FarReads();
                f.Literals(rng, 64);
                ExpectOutput(f.End(), f.want, {3, 17, 28672});
            }
        }
    }
}

/* In the second lap: matches of every length from 3 to 20 and a few longer, at distances that
   take each copy path (the byte loop below 8, a run of one byte, 8-byte pieces; a source in the
   previous lap whose first 1 to 9 bytes lie before the window's end, or at most 8 bytes ahead
   of the destination), each followed by reads of the slots behind it. */
TEST(InflateFastLoop, CopiesWriteExactlyTheirLength)
{
    const unsigned pos = 500;  /* where the match starts in the second lap */
    std::vector<unsigned> lens;
    for (unsigned len = 3; len <= 20; len++)
        lens.push_back(len);
    for (unsigned len : {31u, 32u, 33u, 258u})
        lens.push_back(len);
    std::vector<unsigned> dists = {1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 300};
    for (unsigned k = 1; k <= 9; k++)
        dists.push_back(pos + k);           /* k bytes from the previous lap */
    for (unsigned k = 0; k <= 9; k++)
        dists.push_back(32768 - k);         /* the source k bytes ahead of the destination */
    std::mt19937 rng(2026);
    for (unsigned len : lens) {
        for (unsigned dist : dists) {
            SCOPED_TRACE("match of " + std::to_string(len) + " at distance " + std::to_string(dist));
            FixedStream f;
            f.Literals(rng, 32768 + pos);
            f.Match(len, dist);
            f.FarReads();
            f.Literals(rng, 64);
            ExpectOutput(f.End(), f.want, {7, 28672});
        }
    }
}

/* A dynamic block whose literal/length and distance codes run from 1 to 15 bits, so that
   literals, lengths and distances are decoded through the subtables as well as the main tables,
   and the longest distance code carries 13 extra bits; long enough for the fast loop and for
   several laps of the window. */
Bytes LongCodeStream(Bytes *want)
{
    /* Lengths 1, 2, ..., 15, 15 in this order of symbols: a complete code of 16 codes each. */
    static const unsigned litOrder[16] = {'a', 257, 'b', 265, 'c', 270, 'd', 285,
                                          'e', 'f', 'g', 'h', 284, 256, 'i', 'j'};
    static const unsigned distOrder[16] = {0, 29, 1, 28, 4, 20, 10, 15, 3, 25, 5, 26, 7, 27, 2, 24};
    std::vector<unsigned> lit(286, 0), dist(30, 0);
    for (unsigned i = 0; i < 16; i++) {
        lit[litOrder[i]] = i < 15 ? i + 1 : 15;
        dist[distOrder[i]] = i < 15 ? i + 1 : 15;
    }
    std::vector<uint32_t> lc = CanonicalCodes(lit), dc = CanonicalCodes(dist);
    std::mt19937 rng(1951);
    BitWriter w;
    DynamicHeader(w, true, lit, dist);
    want->clear();
    while (want->size() < 150000) {
        if (want->size() < 10 || rng() % 3 == 0) {
            static const char letters[] = "abcdefghij";
            unsigned char c = (unsigned char)letters[rng() % 10];
            w.Code(lc[c], lit[c]);
            want->push_back(c);
            continue;
        }
        SymbolExtra l = LengthSymbol(3 + rng() % 256);
        unsigned d = 1 + rng() % (unsigned)std::min<size_t>(want->size(), 32768);
        SymbolExtra ds = DistSymbol(d);
        if (!lit[l.sym] || !dist[ds.sym])
            continue;
        static const unsigned lengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  17,  19,  23, 27,
                                                31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        unsigned len = lengthBase[l.sym - 257] + l.extra;
        w.Code(lc[l.sym], lit[l.sym]).Bits(l.extra, l.bits);
        w.Code(dc[ds.sym], dist[ds.sym]).Bits(ds.extra, ds.bits);
        for (unsigned i = 0; i < len; i++)
            want->push_back((*want)[want->size() - d]);
    }
    w.Code(lc[256], lit[256]);
    return w.Done();
}

/* The long-code stream in every chunk size from 1 to 48 bytes and a few larger: the input
   boundary falls at every place relative to the fast loop's word loads and its limit, and each
   chunk lies in a heap block of its exact size, so a load past the input shows. zlib agrees. */
TEST(InflateFastLoop, InputEndsAtEveryOffset)
{
    Bytes want;
    Bytes stream = LongCodeStream(&want);
    printf("long-code stream: %zu bytes for %zu\n", stream.size(), want.size());
    Bytes zout;
    ASSERT_TRUE(ZlibInflate(stream, &zout));
    ASSERT_TRUE(zout == want);
    for (size_t chunk = 1; chunk <= 48; chunk++)
        ExpectOutput(stream, want, {chunk});
    ExpectOutput(stream, want, {255, 256, 257, 4093, 28672});
}

/* After the final block, whole bytes the decoder holds are given back: with other data behind
   the stream (as the next record follows an entry's data), the bytes the stream took are exactly
   its own, whichever path ended it (the fast loop, with data behind it in hand, or the careful
   path) and wherever the input's pieces end. */
TEST(InflateFastLoop, GivesBackTheBytesAfterTheStream)
{
    Bytes longWant;
    Bytes text = MakeData(17, 60000, 0);
    const struct {
        const char *what;
        Bytes stream;
    } cases[] = {
        {"long codes", LongCodeStream(&longWant)},
        {"zlib level 6", ZlibDeflate(text, 6, Z_DEFAULT_STRATEGY)},
        {"zlib fixed", ZlibDeflate(text, 9, Z_FIXED)},
        {"stored", ZlibDeflate(text, 0, Z_DEFAULT_STRATEGY)},
    };
    for (const auto &c : cases) {
        for (size_t behind : {(size_t)0, (size_t)1, (size_t)7, (size_t)8, (size_t)100}) {
            Bytes s = c.stream;
            s.insert(s.end(), behind, 0x50);
            for (size_t chunk : {(size_t)1, (size_t)5, (size_t)19, (size_t)20, (size_t)21, (size_t)28672}) {
                SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(behind) + " bytes behind, chunk " +
                             std::to_string(chunk));
                InflateRun r = RunInflate(s, chunk);
                ASSERT_EQ(INFLATE_DONE, r.result);
                EXPECT_EQ(c.stream.size(), r.bytesUsed);
            }
        }
    }
}

#ifdef TK_HAVE_LIBDEFLATE
/* libdeflate makes different choices (longer matches, other block splits): every level, each
   stream checked against zlib's output as well. */
TEST(InflateLibdeflate, EveryLevel)
{
    for (int kind = 0; kind < 3; kind++) {
        Bytes data = MakeData(1000 + kind, 200000, kind);
        for (int level = 0; level <= 12; level++) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", level " + std::to_string(level));
            libdeflate_compressor *c = libdeflate_alloc_compressor(level);
            ASSERT_TRUE(c);
            Bytes stream(libdeflate_deflate_compress_bound(c, data.size()));
            stream.resize(libdeflate_deflate_compress(c, data.data(), data.size(), stream.data(), stream.size()));
            libdeflate_free_compressor(c);
            Bytes zout;
            ASSERT_TRUE(ZlibInflate(stream, &zout));
            ASSERT_TRUE(zout == data);
            for (size_t chunk : {(size_t)28672, (size_t)5}) {
                InflateRun r = RunInflate(stream, chunk);
                ASSERT_EQ(INFLATE_DONE, r.result);
                ASSERT_TRUE(r.output == data);
            }
        }
    }
}
#endif

/* Random damage to valid streams: our verdict matches zlib's, and so does the output when both
   accept. */
TEST(InflateDamaged, AgreesWithZlib)
{
    const unsigned seed = 777;
    printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    Bytes data = MakeData(seed, 20000, 0);
    Bytes base = ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY);
    Bytes fixed = ZlibDeflate(data, 6, Z_FIXED);
    for (int i = 0; i < 1500; i++) {
        Bytes s = (i & 1) ? base : fixed;
        int flips = 1 + (int)(rng() % 4);
        for (int f = 0; f < flips; f++)
            s[rng() % (i % 5 == 0 ? std::min<size_t>(s.size(), 40) : s.size())] ^= (unsigned char)(1u << (rng() % 8));
        Bytes zout;
        bool zok = ZlibInflate(s, &zout);
        InflateRun r = RunInflate(s, (i % 3) ? 28672 : 7);
        ASSERT_EQ(zok, r.result == INFLATE_DONE) << "case " << i << ", result " << r.result;
        if (zok) {
            ASSERT_TRUE(zout == r.output) << "case " << i;
        }
    }
}

}  // namespace
