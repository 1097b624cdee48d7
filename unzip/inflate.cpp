/* Deflate decoder (RFC 1951): table-driven Huffman decoding into the 32 KiB sliding window. */
#include "unzip/inflate.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>


/*
 * Layout.
 *
 * Bit buffer. Deflate packs its fields from the least significant bit of each byte (RFC 1951
 * section 3.1.1), so the buffer holds the next bits of the stream in its low bits: `bitCount`
 * real bits, taken from inPtr. It is 64 bits natively; in the Win32 build its width is
 * TK_INFLATE_WORD_BITS (32 unless set: scripts/bench.sh measures both widths there). Bits above
 * `bitCount` are either zero or already the bits of the byte at inPtr (a whole-word refill loads
 * one partial byte ahead without counting it); ORing that byte in again later changes nothing.
 *
 * Refills. While the input buffer holds kFastInput bytes, the fast loop refills with one
 * unaligned word load: the buffer is topped up to kWordBits - 8 bits or more and inPtr moves on
 * by the whole bytes taken, so the loop never checks for the end of input and never reads beyond
 * inPtr + inCount (the owner's data of this entry: what follows it in the owner's buffer is the
 * next record). Otherwise the careful path takes a word while a whole word is in hand and single
 * bytes after that, calling the owner's fill routine only when a field really needs more bits than
 * the buffer holds, so it never reads beyond the end of the stream's data and detects data that
 * ends before the final block. After the final
 * block the whole bytes still in the buffer are the stream's end: InflateUnusedBytes gives them
 * back.
 *
 * Code tables. Each Huffman code is decoded with a main table indexed by its first `mainBits`
 * bits: the code's longest length, but at most 11 for literal/length codes, 8 for distance codes
 * and 7 for the code-length code (which never needs more); longer codes go through a subtable
 * indexed by the next (longest length - mainBits) bits. Entry layout, 32 bits:
 *
 *   bits 0..4    bits the entry takes from the stream: the code's length, plus the extra bits
 *                that follow length and distance codes (at most 15 + 13); in a kLink entry the
 *                main table's index width
 *   bits 8..11   the code's length alone (where the extra bits begin); in a kLink entry the
 *                subtable's index width
 *   bit  13      kLink: a subtable holds the codes longer than mainBits with this prefix
 *   bit  14      kEndOfBlock: literal/length symbol 256
 *   bit  15      kInvalid: no code starts with these bits, or its symbol is not allowed
 *   bits 16..30  the base length or distance, the code-length symbol, the literal byte, or the
 *                offset of the subtable (kLink)
 *   bit  31      kLiteral: literal/length symbol 0..255, so that a literal tests as negative
 *
 * So a length or distance is the base plus the entry's bits 0..4 worth of the buffer shifted
 * right by bits 8..11: one shift takes the code and its extra bits together.
 *
 * The tables of a dynamic block are allocated per block and freed when the block ends; the two
 * fixed tables (RFC 1951 section 3.2.6) are built once, into static storage, on first use.
 *
 * Matches. Output goes to the 32 KiB window, which is flushed to the owner each time it fills.
 * The bytes behind a match still hold the previous lap, which later distances near 32,768 read (a
 * copy that wrote k bytes too many would spoil distances above 32,768 - k), so every copy writes
 * exactly its match: 8 bytes at a time with the last 8 overlapping (4 or 2 for shorter matches)
 * where source and destination lie 8 bytes or more apart, a run of one byte 8 at a time, the byte
 * loop otherwise. A source that starts in the previous lap lies ahead of the destination in the
 * window and is copied the same way, in two pieces when it reaches the window's end.
 *
 * Results: InflateResult (unzip/inflate.h); the steps inside a block return kGoOn while the block
 * goes on.
 */

namespace {

#ifndef TK_INFLATE_WORD_BITS
#if defined(__i386__)
#define TK_INFLATE_WORD_BITS 32
#else
#define TK_INFLATE_WORD_BITS 64
#endif
#endif
#if TK_INFLATE_WORD_BITS == 64
typedef uint64_t BitBuf;
#else
typedef uint32_t BitBuf;
#endif

const unsigned kWordBits = 8 * sizeof(BitBuf);
const bool kWide = kWordBits >= 64;
/* Input bytes the fast loop needs in hand at the top of a step. One step takes at most 78 bits
   (two literals, a length and a distance with their extra bits) in the 64-bit buffer, 48 in the
   32-bit one, so its refills move inPtr by at most 10 or 6 bytes and the last one reads a word
   from there: 18 or 10 bytes. */
const uint32_t kFastInput = kWide ? 20 : 12;
const unsigned kMaxCodeBits = 15;

const uint32_t kLink = 0x2000;
const uint32_t kEndOfBlock = 0x4000;
const uint32_t kInvalid = 0x8000;
const uint32_t kLiteral = 0x80000000u;

const unsigned kLitLenBits = 11;
const unsigned kDistBits = 8;
const unsigned kPrecodeBits = 7;

/* What a decoding step returns when decoding goes on; otherwise it returns an InflateResult. */
const int kGoOn = -1;

enum CodeKind { kPrecode, kLitLen, kDist };

/* RFC 1951 section 3.2.5: base values and extra bits of length symbols 257..285 and of distance
   symbols 0..29. */
const uint16_t lengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t distBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                               33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t distExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                               6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

/* Order of the code-length code lengths in a dynamic block header (RFC 1951 section 3.2.7). */
const uint8_t precodeOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

/* Decoder state of the current entry. */
InflateIo *io;
BitBuf bitBuffer;
unsigned bitCount;
uint32_t windowPos;
int windowFull;  /* the window has been flushed at least once: every distance is in reach */

struct CodeTable {
    uint32_t *entries;
    unsigned mainBits;
};

/* The current block's code tables. They live at module level so that a run that leaves in the
   middle of a block (a cancel, a failed read or write, reached from inside the owner's fill
   or flush routine) still has them freed, by InflateFreeTables in the run's clean-up. */
CodeTable litTable, distTable, preTable;

/* ---- Careful input path ---- */

inline BitBuf LoadWord(const unsigned char *p)
{
    BitBuf v;
    memcpy(&v, p, sizeof v);  /* x86 and the Win32 target are little-endian */
    return v;
}

/* Adds the next input byte to the bit buffer; 0 when the entry's data is used up. */
inline int PullByte(void)
{
    if (io->inCount == 0) {
        if (io->fill(io) == 0) {
            io->inCount = 0;
            return 0;
        }
    }
    bitBuffer |= (BitBuf)*io->inPtr++ << bitCount;
    io->inCount--;
    bitCount += 8;
    return 1;
}

/* Makes sure that n bits (at most 24) are in the buffer. */
int NeedBits(unsigned n)
{
    while (bitCount < n)
        if (!PullByte())
            return 0;
    return 1;
}

inline uint32_t TakeBits(unsigned n)
{
    uint32_t v = (uint32_t)(bitBuffer & (((BitBuf)1 << n) - 1));
    bitBuffer >>= n;
    bitCount -= n;
    return v;
}

inline uint32_t LookUp(const CodeTable &t, BitBuf bits)
{
    uint32_t e = t.entries[bits & ((1u << t.mainBits) - 1)];
    if (e & kLink)
        e = t.entries[(e >> 16) + ((bits >> t.mainBits) & ((1u << ((e >> 8) & 15)) - 1))];
    return e;
}

inline unsigned CodeLength(uint32_t e) { return (e >> 8) & 15; }

/* Decodes one symbol through the careful path and takes its code (not its extra bits): the entry,
   or 0 on an invalid code or on data that ends inside the code. Input bytes already buffered are
   used first; the fill routine is called only when the code is longer than the bits at hand. */
uint32_t DecodeCareful(const CodeTable &t)
{
    for (;;) {
        if (bitCount < kMaxCodeBits && io->inCount >= sizeof(BitBuf)) {
            /* A word's worth in hand: one load, as the fast loop refills. */
            bitBuffer |= LoadWord(io->inPtr) << bitCount;
            uint32_t taken = (kWordBits - 1 - bitCount) >> 3;
            io->inPtr += taken;
            io->inCount -= taken;
            bitCount |= kWordBits - 8;
        }
        while (bitCount < kMaxCodeBits && io->inCount > 0) {
            bitBuffer |= (BitBuf)*io->inPtr++ << bitCount;
            io->inCount--;
            bitCount += 8;
        }
        uint32_t e = LookUp(t, bitBuffer);
        if (!(e & kInvalid) && CodeLength(e) <= bitCount) {
            TakeBits(CodeLength(e));
            return e;
        }
        /* Either the code needs more bits than are buffered, or the bits beyond the buffered
           ones (zero so far) decide; with a full code's worth of bits an invalid entry is final. */
        if ((e & kInvalid) && bitCount >= kMaxCodeBits)
            return 0;
        if (!PullByte())
            return 0;
    }
}

/* ---- Code tables (RFC 1951 section 3.2.2) ---- */

inline uint32_t SymbolEntry(CodeKind kind, unsigned sym, unsigned len)
{
    uint32_t code = len << 8 | len;
    if (kind == kPrecode)
        return (uint32_t)sym << 16 | code;
    if (kind == kDist) {
        if (sym >= 30)
            return kInvalid | code;
        return (uint32_t)distBase[sym] << 16 | (code + distExtra[sym]);
    }
    if (sym < 256)
        return kLiteral | (uint32_t)sym << 16 | code;
    if (sym == 256)
        return kEndOfBlock | code;
    if (sym >= 286)
        return kInvalid | code;
    return (uint32_t)lengthBase[sym - 257] << 16 | (code + lengthExtra[sym - 257]);
}

/* The next canonical code after the one whose len bits, reversed, are rev, itself reversed
   (RFC 1951 section 3.2.2: codes of one length are consecutive). Reversed, as the table indexes
   them: adding one from the top bit down. A code of one length, reversed, is also the reversed
   form of the first code of the next length, which is the code shifted left once. */
inline uint32_t NextReversed(uint32_t rev, unsigned len)
{
    uint32_t bit = 1u << (len - 1);
    while (rev & bit) {
        rev ^= bit;
        bit >>= 1;
    }
    return rev | bit;
}

/* Builds the decoding table of a code given by its code lengths (0: symbol unused) into a new
   heap block. Returns INFLATE_DONE when built, INFLATE_BAD_HEADER for an over-subscribed or (but for a single code of one bit)
   incomplete set of lengths, or INFLATE_NO_MEMORY. With storage, the table goes there instead (it must
   hold storageEntries entries) and nothing is allocated. An empty set gives a table of invalid
   entries, so that only the use of such a code fails.

   One pass counts the lengths, one sorts the symbols into canonical order, and one writes the
   entries while the main table doubles (a main table of the code's longest length, so a code with
   nothing longer than 9 bits fills 512 slots rather than 2,048). */
InflateResult BuildTable(const uint8_t *lens, unsigned n, CodeKind kind, unsigned tableBits, CodeTable *t,
               uint32_t *storage = 0, size_t storageEntries = 0)
{
    unsigned count[kMaxCodeBits + 1] = {0};
    for (unsigned s = 0; s < n; s++)
        count[lens[s]]++;
    count[0] = 0;

    unsigned maxLen = kMaxCodeBits;
    while (maxLen > 0 && count[maxLen] == 0)
        maxLen--;

    int left = 1;
    for (unsigned len = 1; len <= kMaxCodeBits; len++) {
        left <<= 1;
        left -= (int)count[len];
        if (left < 0)
            return INFLATE_BAD_HEADER;
    }
    if (maxLen > 0 && left > 0 && (kind == kPrecode || maxLen != 1))
        return INFLATE_BAD_HEADER;

    /* Symbols in canonical order (by length, then value). */
    unsigned offset[kMaxCodeBits + 2];
    offset[1] = 0;
    for (unsigned len = 1; len <= kMaxCodeBits; len++)
        offset[len + 1] = offset[len] + count[len];
    uint16_t sorted[320];
    for (unsigned s = 0; s < n; s++)
        if (lens[s])
            sorted[offset[lens[s]]++] = (uint16_t)s;

    unsigned mainBits = maxLen < tableBits ? maxLen : tableBits;
    if (mainBits == 0)
        mainBits = 1;
    uint32_t mainSize = 1u << mainBits;
    /* Longer codes: one subtable of (maxLen - mainBits) index bits per main slot that no shorter
       code fills. Such a code is complete (only a single one-bit code may be incomplete), so
       those slots are the ones left over. */
    unsigned subBits = maxLen > mainBits ? maxLen - mainBits : 0;
    size_t links = 0;
    if (subBits) {
        size_t used = 0;
        for (unsigned len = 1; len <= mainBits; len++)
            used += (size_t)count[len] << (mainBits - len);
        links = mainSize - used;
    }
    size_t size = mainSize + (links << subBits);
    uint32_t *e = storage;
    if (storage) {
        if (size > storageEntries)
            return INFLATE_BAD_HEADER;  /* not reached: only the fixed codes, which fit, use storage */
    } else {
        e = (uint32_t *)malloc(size * sizeof(uint32_t));
        if (!e)
            return INFLATE_NO_MEMORY;
    }
    /* A complete code fills every slot of the main table and of each subtable; only an
       incomplete one (no codes, or a single code of one bit) leaves slots no code starts with. */
    if (left > 0)
        for (size_t i = 0; i < size; i++)
            e[i] = kInvalid;

    /* The main table grows from 2 slots by doubling: before the codes of each length, the slots
       so far are copied into the new upper half (a shorter code fills every slot whose low bits
       are its reversed code), then each code of this length takes its one slot. */
    uint32_t rev = 0;
    unsigned k = 0;
    unsigned len = 1;
    for (; len <= mainBits; len++) {
        if (len > 1)
            memcpy(e + (1u << (len - 1)), e, sizeof(uint32_t) << (len - 1));
        for (unsigned i = 0; i < count[len]; i++) {
            e[rev] = SymbolEntry(kind, sorted[k++], len);
            rev = NextReversed(rev, len);
        }
    }
    uint32_t subSize = 1u << subBits;
    uint32_t nextSub = mainSize;
    uint32_t lastPrefix = 0xFFFFFFFFu;
    uint32_t subStart = 0;
    for (; len <= maxLen; len++) {
        for (unsigned i = 0; i < count[len]; i++) {
            uint32_t entry = SymbolEntry(kind, sorted[k++], len);
            uint32_t prefix = rev & (mainSize - 1);
            if (prefix != lastPrefix) {
                lastPrefix = prefix;
                subStart = nextSub;
                nextSub += subSize;
                e[prefix] = subStart << 16 | kLink | subBits << 8 | mainBits;
            }
            for (uint32_t j = rev >> mainBits; j < subSize; j += 1u << (len - mainBits))
                e[subStart + j] = entry;
            rev = NextReversed(rev, len);
        }
    }
    t->entries = e;
    t->mainBits = mainBits;
    return INFLATE_DONE;
}

void FreeTable(CodeTable *t)
{
    free(t->entries);
    t->entries = 0;
}

/* ---- Output ---- */

inline void AdvanceWindow(void)
{
    if (windowPos == INFLATE_WINDOW_SIZE) {
        io->flush(io, INFLATE_WINDOW_SIZE);
        windowPos = 0;
        windowFull = 1;
    }
}

/* Copies a match through the careful path: byte by byte, wrapping at the window's end. */
void CopyCareful(uint32_t len, uint32_t dist)
{
    unsigned char *w = io->window;
    uint32_t from = (windowPos - dist) & (INFLATE_WINDOW_SIZE - 1);
    while (len--) {
        w[windowPos++] = w[from];
        from = (from + 1) & (INFLATE_WINDOW_SIZE - 1);
        AdvanceWindow();
    }
}

inline void Copy8(unsigned char *d, const unsigned char *s)
{
    uint64_t v;
    memcpy(&v, s, 8);
    memcpy(d, &v, 8);
}

inline void Copy4(unsigned char *d, const unsigned char *s)
{
    uint32_t v;
    memcpy(&v, s, 4);
    memcpy(d, &v, 4);
}

inline void Copy2(unsigned char *d, const unsigned char *s)
{
    uint16_t v;
    memcpy(&v, s, 2);
    memcpy(d, &v, 2);
}

/* Copies len bytes (at least 2) to d from s, at least 8 bytes before or after d in the window:
   8 bytes at a time with the last 8 overlapping, or two overlapping pieces of 4 or 2, so that
   exactly len bytes are written (the bytes behind a match still hold the previous lap) and
   nothing is read that this copy has written other than what a forward copy would read. */
inline void CopyFar(unsigned char *d, const unsigned char *s, uint32_t len)
{
    unsigned char *end = d + len;
    const unsigned char *sEnd = s + len;
    if (len >= 8) {
        Copy8(d, s);
        for (d += 8, s += 8; d + 8 < end; d += 8, s += 8)
            Copy8(d, s);
        Copy8(end - 8, sEnd - 8);
    } else if (len >= 4) {
        Copy4(d, s);
        Copy4(end - 4, sEnd - 4);
    } else {
        Copy2(d, s);
        Copy2(end - 2, sEnd - 2);
    }
}

/* Copies a match of at least 3 bytes inside the window, source and destination both before its
   end: CopyFar where the distance is at least 8, a run of one byte 8 at a time, else the byte
   loop (each byte may be one this copy has just written). */
inline void CopyMatch(unsigned char *d, uint32_t len, uint32_t dist)
{
    const unsigned char *s = d - dist;
    if (dist >= 8) {
        CopyFar(d, s, len);
    } else if (dist == 1 && len >= 8) {
        unsigned char *end = d + len;
        uint64_t v = 0x0101010101010101ull * s[0];
        do {
            memcpy(d, &v, 8);
            d += 8;
        } while (d + 8 <= end);
        memcpy(end - 8, &v, 8);
    } else {
        unsigned char *end = d + len;
        while (d < end)
            *d++ = *s++;
    }
}

/* A match of at most 258 bytes whose destination ends before the window's end and whose source
   starts in the previous lap, ahead of the destination in the window (dist > pos): first the
   bytes up to the window's end (read before this copy overwrites any of them, so a forward copy
   gives the match's bytes), then the rest from the window's start, an ordinary match. */
inline void CopyWrapped(unsigned char *w, unsigned char *d, uint32_t len, uint32_t dist)
{
    uint32_t pos = (uint32_t)(d - w);
    uint32_t first = dist - pos;
    if (first > len)
        first = len;
    const unsigned char *s = d + INFLATE_WINDOW_SIZE - dist;
    if (INFLATE_WINDOW_SIZE - dist >= 8 && first >= 2) {
        CopyFar(d, s, first);
    } else {
        for (uint32_t i = 0; i < first; i++)
            d[i] = s[i];
    }
    if (len > first) {
        if (len - first >= 3)
            CopyMatch(d + first, len - first, dist);
        else
            for (uint32_t i = first; i < len; i++)
                d[i] = *(d + i - dist);
    }
}

/* ---- Huffman blocks ---- */

/* GCC and clang on x86: the fast loop is compiled twice, plain and for BMI2 (DecodeFast). */
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TK_INFLATE_BMI2 1
#define TK_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define TK_ALWAYS_INLINE inline
#endif

/* The fast loop: decodes while the input buffer holds kFastInput bytes. Returns kGoOn to hand
   over to the careful path, INFLATE_DONE at the end of the block, or an error.

   Bits per step: a refill leaves at least kWordBits - 8 bits (56 or 24). In a 64-bit buffer that
   covers three literals (15 bits each), or two literals and a length code with its extra bits
   (15 + 5), before the one refill that the distance needs; the next literal/length entry is
   looked up before a match is copied, so that the table load overlaps the copy. A 32-bit buffer
   refills after every literal (the next entry looked up first), before the distance and after it.

   Output: literals and matches that fit before the window's end are written directly; at the
   end a literal or match goes byte by byte and the full window is flushed in the middle of the
   step. The window position is below the window's end between steps. */
TK_ALWAYS_INLINE int DecodeFastBody(const CodeTable &lit, const CodeTable &dst)
{
    const unsigned char *in = io->inPtr;
    const unsigned char *inLimit = in + io->inCount - kFastInput;
    unsigned char *w = io->window;
    unsigned char *out = w + windowPos;
    BitBuf bb = bitBuffer;
    unsigned nb = bitCount;
    const uint32_t *lt = lit.entries;
    const uint32_t *dt = dst.entries;
    const BitBuf litMask = ((BitBuf)1 << lit.mainBits) - 1;
    const BitBuf distMask = ((BitBuf)1 << dst.mainBits) - 1;
    int result = kGoOn;

/* Tops the buffer up to at least kWordBits - 8 bits with one word load. */
#define REFILL()                                              \
    do {                                                      \
        bb |= LoadWord(in) << nb;                             \
        in += (kWordBits - 1 - nb) >> 3;                      \
        nb |= kWordBits - 8;                                  \
    } while (0)
/* The subtable entry for a link entry e, which holds the main table's index width in bits 0..4
   and the subtable's in bits 8..11. Links are rare (codes longer than 11 or 8 bits), so they are
   resolved only on the path that is not a literal's. */
#define SUBENTRY(t) (t[(e >> 16) + ((uint32_t)(bb >> (e & 31)) & ((1u << ((e >> 8) & 15)) - 1))])
/* Takes n bits (n below the buffer's width, so that the mask is the one the processor's shift
   applies anyway). */
#define CONSUME(n)                           \
    do {                                     \
        unsigned n_ = (n) & (kWordBits - 1); \
        bb >>= n_;                           \
        nb -= n_;                            \
    } while (0)
/* The entry's base plus its extra bits, which follow its code in the buffer saved before. */
#define VALUE(e, saved) \
    (((e) >> 16) + (uint32_t)(((saved) & (((BitBuf)1 << ((e) & 31)) - 1)) >> (((e) >> 8) & 15)))
#define LITERAL(e) ((int32_t)(e) < 0)
/* Room for n more bytes before the window's end, with the position staying below it. */
#define ROOM(n) ((uint32_t)(out - w) < INFLATE_WINDOW_SIZE - (n))

    /* Between steps the entry for the next bits is in hand and the buffer holds kWordBits - 8
       bits or more. */
    REFILL();
    uint32_t e = lt[bb & litMask];
    while (in <= inLimit) {
        if (LITERAL(e) && ROOM(3)) {
            CONSUME(e);
            *out++ = (unsigned char)(e >> 16);
            if (!kWide) {
                /* A literal of the main table took at most 11 of the 24 bits or more, so the
                   next entry's index is in hand: it is looked up before the refill, which
                   then runs beside the table load rather than before it. */
                e = lt[bb & litMask];
                REFILL();
                continue;
            }
            e = lt[bb & litMask];
            if (LITERAL(e)) {
                CONSUME(e);
                *out++ = (unsigned char)(e >> 16);
                e = lt[bb & litMask];
                if (LITERAL(e)) {
                    /* Three literals of the main table took at most 33 of the 56 bits or more:
                       the next entry's index is in hand before the refill. */
                    CONSUME(e);
                    *out++ = (unsigned char)(e >> 16);
                    e = lt[bb & litMask];
                    REFILL();
                    continue;
                }
            }
        }
        if (e & (kLink | kEndOfBlock | kInvalid | kLiteral)) {
            if (e & kLink)
                e = SUBENTRY(lt);
            if (LITERAL(e)) {
                /* A literal of a long code, or one at the window's end, which is flushed when
                   it fills. */
                CONSUME(e);
                *out++ = (unsigned char)(e >> 16);
                if (out == w + INFLATE_WINDOW_SIZE) {
                    io->flush(io, INFLATE_WINDOW_SIZE);
                    out = w;
                    windowFull = 1;
                }
                REFILL();
                e = lt[bb & litMask];
                continue;
            }
            if (e & (kEndOfBlock | kInvalid)) {
                CONSUME(CodeLength(e));
                result = (e & kEndOfBlock) ? INFLATE_DONE : INFLATE_BAD_DATA;
                break;
            }
        }
        BitBuf saved = bb;
        CONSUME(e);
        uint32_t len = VALUE(e, saved);

        /* A distance code and its extra bits take up to 28 bits. */
        if (kWide) {
            if (nb < kMaxCodeBits + 13)
                REFILL();
        } else {
            REFILL();
        }
        e = dt[bb & distMask];
        if (e & (kLink | kInvalid)) {
            if (e & kLink)
                e = SUBENTRY(dt);
            if (e & kInvalid) {
                result = INFLATE_BAD_DATA;
                break;
            }
        }
        uint32_t dist;
        if (kWide || (e & 31) <= nb) {
            saved = bb;
            CONSUME(e);
            dist = VALUE(e, saved);
        } else {
            /* 32-bit buffer: the code, then a refill for its extra bits. */
            unsigned code = CodeLength(e);
            unsigned extra = (e & 31) - code;
            CONSUME(code);
            REFILL();
            dist = (e >> 16) + (uint32_t)(bb & (((BitBuf)1 << extra) - 1));
            CONSUME(extra);
        }
        /* The next entry is looked up before the copy, so that its load overlaps it. */
        REFILL();
        e = lt[bb & litMask];

        if (ROOM(len) && dist <= (uint32_t)(out - w)) {
            CopyMatch(out, len, dist);
            out += len;
        } else if (dist > (uint32_t)(out - w) && !windowFull) {
            result = INFLATE_BAD_DATA;
            break;
        } else if (ROOM(len) && dist - (uint32_t)(out - w) >= len && dist <= INFLATE_WINDOW_SIZE - 8) {
            /* The whole source in the previous lap, at least 8 bytes ahead. */
            CopyFar(out, out + INFLATE_WINDOW_SIZE - dist, len);
            out += len;
        } else if (ROOM(len)) {
            CopyWrapped(w, out, len, dist);
            out += len;
        } else {
            /* The match reaches the window's end: the careful copy flushes it on the way. */
            windowPos = (uint32_t)(out - w);
            CopyCareful(len, dist);
            out = w + windowPos;
        }
    }
#undef REFILL
#undef SUBENTRY
#undef CONSUME
#undef VALUE
#undef LITERAL
#undef ROOM

    /* Whole bytes loaded but not consumed stay in the buffer; inPtr is the first byte not in it
       (at most its first bits are, from the last word load). */
    io->inCount -= (uint32_t)(in - io->inPtr);
    io->inPtr = in;
    bitBuffer = bb;
    bitCount = nb;
    windowPos = (uint32_t)(out - w);
    return result;
}

int DecodeFastPlain(const CodeTable &lit, const CodeTable &dst) { return DecodeFastBody(lit, dst); }

#ifdef TK_INFLATE_BMI2
/* The same loop where the processor has BMI2: its shifts by a register count (SHRX) and masks of
   a bit count (BZHI) take one instruction each and leave the flags alone, which shortens the
   chain from one table entry to the next; every such processor has SSE2 too, whose 8-byte moves
   copy a match in half the loads and stores. Chosen at run time; the plain loop serves every
   other processor. */
__attribute__((target("bmi2,sse2"))) int DecodeFastBmi2(const CodeTable &lit, const CodeTable &dst)
{
    return DecodeFastBody(lit, dst);
}

/* 1 when the processor has BMI2, 0 when not, -1 before the first check. */
int haveBmi2 = -1;
#endif

int DecodeFast(const CodeTable &lit, const CodeTable &dst)
{
    if (io->inCount < kFastInput)
        return kGoOn;
#ifdef TK_INFLATE_BMI2
    if (haveBmi2 < 0) {
        __builtin_cpu_init();
        haveBmi2 = __builtin_cpu_supports("bmi2");
    }
    if (haveBmi2)
        return DecodeFastBmi2(lit, dst);
#endif
    return DecodeFastPlain(lit, dst);
}

/* Decodes one symbol (a literal or a whole match) through the careful path. Returns kGoOn to go
   on, INFLATE_DONE at the end of the block, or an error. */
int DecodeCarefulStep(const CodeTable &lit, const CodeTable &dst)
{
    uint32_t e = DecodeCareful(lit);
    if (!e || (e & kInvalid))
        return INFLATE_BAD_DATA;
    if (e & kLiteral) {
        io->window[windowPos++] = (unsigned char)(e >> 16);
        AdvanceWindow();
        return kGoOn;
    }
    if (e & kEndOfBlock)
        return INFLATE_DONE;
    unsigned extra = (e & 31) - CodeLength(e);
    if (!NeedBits(extra))
        return INFLATE_BAD_DATA;
    uint32_t len = (e >> 16) + TakeBits(extra);
    e = DecodeCareful(dst);
    if (!e || (e & kInvalid))
        return INFLATE_BAD_DATA;
    extra = (e & 31) - CodeLength(e);
    if (!NeedBits(extra))
        return INFLATE_BAD_DATA;
    uint32_t dist = (e >> 16) + TakeBits(extra);
    if (dist > windowPos && !windowFull)
        return INFLATE_BAD_DATA;
    CopyCareful(len, dist);
    return kGoOn;
}

InflateResult DecodeHuffman(const CodeTable &lit, const CodeTable &dst)
{
    for (;;) {
        int r = DecodeFast(lit, dst);
        if (r == kGoOn)
            r = DecodeCarefulStep(lit, dst);
        if (r != kGoOn)
            return (InflateResult)r;
    }
}

/* The fixed codes (RFC 1951 section 3.2.6): lengths of at most 9 and 5 bits, so main tables of
   9 and 5 index bits and no subtables. Built once; fixedReady tells whether they are. */
uint32_t fixedLitEntries[1u << 9];
uint32_t fixedDistEntries[1u << 5];
CodeTable fixedLit, fixedDist;
bool fixedReady;

void BuildFixedTables(void)
{
    uint8_t lens[288 + 32];
    memset(lens, 8, 144);
    memset(lens + 144, 9, 112);
    memset(lens + 256, 7, 24);
    memset(lens + 280, 8, 8);
    memset(lens + 288, 5, 32);
    BuildTable(lens, 288, kLitLen, kLitLenBits, &fixedLit, fixedLitEntries, sizeof fixedLitEntries / sizeof *fixedLitEntries);
    BuildTable(lens + 288, 32, kDist, kDistBits, &fixedDist, fixedDistEntries, sizeof fixedDistEntries / sizeof *fixedDistEntries);
    fixedReady = true;
}

InflateResult DecodeFixedBlock(void)
{
    if (!fixedReady)
        BuildFixedTables();
    return DecodeHuffman(fixedLit, fixedDist);
}

/* RFC 1951 section 3.2.7. */
InflateResult DecodeDynamicBlock(void)
{
    if (!NeedBits(14))
        return INFLATE_BAD_DATA;
    unsigned nlen = TakeBits(5) + 257;
    unsigned ndist = TakeBits(5) + 1;
    unsigned ncode = TakeBits(4) + 4;
    if (nlen > 286 || ndist > 30)
        return INFLATE_BAD_HEADER;

    uint8_t lens[286 + 30];
    uint8_t codeLens[19] = {0};
    for (unsigned i = 0; i < ncode; i++) {
        if (!NeedBits(3))
            return INFLATE_BAD_DATA;
        codeLens[precodeOrder[i]] = (uint8_t)TakeBits(3);
    }
    InflateResult r = BuildTable(codeLens, 19, kPrecode, kPrecodeBits, &preTable);
    if (r == INFLATE_NO_MEMORY)
        goto out;
    if (r != INFLATE_DONE)
        return r;

    /* Code lengths of both codes form one sequence: repeats may cross from one to the other. */
    for (unsigned i = 0; i < nlen + ndist;) {
        uint32_t e = DecodeCareful(preTable);
        if (!e || (e & kInvalid)) {
            r = INFLATE_BAD_DATA;
            goto out;
        }
        unsigned sym = e >> 16;
        if (sym < 16) {
            lens[i++] = (uint8_t)sym;
            continue;
        }
        unsigned value = 0, repeat;
        if (sym == 16) {
            if (i == 0) {
                r = INFLATE_BAD_HEADER;
                goto out;
            }
            value = lens[i - 1];
            if (!NeedBits(2)) {
                r = INFLATE_BAD_DATA;
                goto out;
            }
            repeat = 3 + TakeBits(2);
        } else if (sym == 17) {
            if (!NeedBits(3)) {
                r = INFLATE_BAD_DATA;
                goto out;
            }
            repeat = 3 + TakeBits(3);
        } else {
            if (!NeedBits(7)) {
                r = INFLATE_BAD_DATA;
                goto out;
            }
            repeat = 11 + TakeBits(7);
        }
        if (i + repeat > nlen + ndist) {
            r = INFLATE_BAD_HEADER;
            goto out;
        }
        memset(lens + i, (int)value, repeat);
        i += repeat;
    }
    FreeTable(&preTable);

    /* A block without an end-of-block code can never end. */
    if (lens[256] == 0)
        return INFLATE_BAD_HEADER;
    {
        r = BuildTable(lens, nlen, kLitLen, kLitLenBits, &litTable);
        if (r == INFLATE_DONE)
            r = BuildTable(lens + nlen, ndist, kDist, kDistBits, &distTable);
        if (r == INFLATE_DONE)
            r = DecodeHuffman(litTable, distTable);
        FreeTable(&litTable);
        FreeTable(&distTable);
    }
out:
    FreeTable(&preTable);
    return r;
}

/* RFC 1951 section 3.2.4. */
InflateResult DecodeStoredBlock(void)
{
    /* Skip to the byte boundary, then take LEN and NLEN from the buffer's whole bytes and the
       input. */
    TakeBits(bitCount & 7);
    uint32_t len, nlen;
    if (bitCount == 0 && io->inCount >= 4) {
        /* The usual case, and the whole cost of a run of empty blocks: both fields at once. */
        const unsigned char *p = io->inPtr;
        len = (uint32_t)p[0] | (uint32_t)p[1] << 8;
        nlen = (uint32_t)p[2] | (uint32_t)p[3] << 8;
        io->inPtr += 4;
        io->inCount -= 4;
        bitBuffer = 0;  /* it held at most a copy of the byte at inPtr */
    } else {
        if (!NeedBits(16))
            return INFLATE_BAD_DATA;
        len = TakeBits(16);
        if (!NeedBits(16))
            return INFLATE_BAD_DATA;
        nlen = TakeBits(16);
    }
    if (len != (~nlen & 0xFFFF))
        return INFLATE_BAD_HEADER;

    unsigned char *w = io->window;
    while (len > 0 && bitCount >= 8) {
        w[windowPos++] = (unsigned char)TakeBits(8);
        len--;
        AdvanceWindow();
    }
    /* A block shorter than the buffered bytes leaves the rest for the next block. Otherwise
       the buffer is empty now, and the bits above it, a copy of the byte at inPtr, go: the
       rest is copied from the input directly. */
    if (len > 0)
        bitBuffer = 0;
    while (len > 0) {
        if (io->inCount == 0 && io->fill(io) == 0) {
            io->inCount = 0;
            return INFLATE_BAD_DATA;
        }
        uint32_t n = len;
        if (n > io->inCount)
            n = io->inCount;
        if (n > INFLATE_WINDOW_SIZE - windowPos)
            n = INFLATE_WINDOW_SIZE - windowPos;
        memcpy(w + windowPos, io->inPtr, n);
        io->inPtr += n;
        io->inCount -= n;
        windowPos += n;
        len -= n;
        AdvanceWindow();
    }
    return INFLATE_DONE;
}

}  // namespace

InflateResult Inflate(InflateIo *record)
{
    io = record;
    bitBuffer = 0;
    bitCount = 0;
    windowPos = 0;
    windowFull = 0;
    int last;
    do {
        if (!NeedBits(3))
            return INFLATE_BAD_DATA;
        last = (int)TakeBits(1);
        uint32_t type = TakeBits(2);
        InflateResult r;
        if (type == 0)
            r = DecodeStoredBlock();
        else if (type == 1)
            r = DecodeFixedBlock();
        else if (type == 2)
            r = DecodeDynamicBlock();
        else
            r = INFLATE_BAD_HEADER;
        if (r != INFLATE_DONE) {
            if (r == INFLATE_NO_MEMORY)
                fputs("\n*** inflate out of memory *** ", stderr);
            return r;
        }
    } while (!last);
    io->flush(io, windowPos);
    return INFLATE_DONE;
}

void InflateFreeTables(void)
{
    FreeTable(&litTable);
    FreeTable(&distTable);
    FreeTable(&preTable);
}

uint32_t InflateUnusedBytes(void)
{
    return bitCount >> 3;
}
