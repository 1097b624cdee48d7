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
 * real bits, taken from inPtr. It is a machine word (32 bits in the Win32 build, 64 natively):
 * the wider register lets one refill cover a whole length/distance pair, which is most of the
 * speed of the native build. Bits above `bitCount` are either zero or already the bits of the
 * byte at inPtr (a whole-word refill loads one partial byte ahead without counting it); ORing
 * that byte in again later therefore changes nothing.
 *
 * Refills. While at least kFastInput bytes remain in the input buffer and the window has room for
 * a longest match, the fast loop refills with one unaligned word load and decodes without
 * checking for the end of input. Otherwise the careful path takes single bytes, calling
 * the owner's fill routine only when a field really needs more bits than the buffer holds, so it never reads
 * beyond the end of the stream's data and detects data that ends before the final block.
 *
 * Code tables. Each Huffman code is decoded with a main table indexed by its first `mainBits`
 * bits (11 for literal/length codes, 8 for distance codes, 7 for the code-length code, which
 * never needs more) and, for longer codes, a subtable indexed by the next (maximum length -
 * mainBits) bits. Entry layout, 32 bits:
 *
 *   bits 0..4    length of the code in bits: what the decoder consumes for this entry
 *   bit  7       kInvalid: no code starts with these bits
 *   bits 8..12   extra bits that follow the code (length and distance codes),
 *                or the index width of the subtable (kLink)
 *   bit  13      kLink: a subtable holds the codes longer than mainBits with this prefix
 *   bit  14      kEndOfBlock: literal/length symbol 256
 *   bit  15      kLiteral: literal/length symbol 0..255
 *   bits 16..31  the literal byte, the base length or distance, the code-length symbol,
 *                or the offset of the subtable (kLink)
 *
 * The tables of a dynamic block are allocated per block and freed when the block ends; the two
 * fixed tables (RFC 1951 section 3.2.6) are built once, into static storage, on first use.
 *
 * Results: 0 after the final block; 1 for an invalid block header (block type 3, a stored
 * length that does not match its complement, too many codes, a bad set of code lengths); 2 for
 * invalid compressed data (an invalid code, a distance beyond the data decoded so far, data that
 * ends before the final block); 3 when memory for a code table runs out.
 */

namespace {

typedef size_t BitBuf;

const unsigned kBitBufBits = 8 * sizeof(BitBuf);
const uint32_t kFastInput = 32;      /* input bytes the fast loop may read in one step */
const uint32_t kMaxMatch = 258;
const unsigned kMaxCodeBits = 15;

const uint32_t kInvalid = 0x80;
const uint32_t kLink = 0x2000;
const uint32_t kEndOfBlock = 0x4000;
const uint32_t kLiteral = 0x8000;

const unsigned kLitLenBits = 11;
const unsigned kDistBits = 8;
const unsigned kPrecodeBits = 7;

const int kBadHeader = 1;
const int kBadData = 2;
const int kNoMemory = 3;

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
        e = t.entries[(e >> 16) + ((bits >> t.mainBits) & ((1u << ((e >> 8) & 31)) - 1))];
    return e;
}

/* Decodes one symbol through the careful path: the entry, or 0 on an invalid code or on data
   that ends inside the code. Input bytes already buffered are used first; the fill routine is
   called only when the code is longer than the bits at hand. */
uint32_t DecodeCareful(const CodeTable &t)
{
    for (;;) {
        while (bitCount < kMaxCodeBits && io->inCount > 0) {
            bitBuffer |= (BitBuf)*io->inPtr++ << bitCount;
            io->inCount--;
            bitCount += 8;
        }
        uint32_t e = LookUp(t, bitBuffer);
        if (!(e & kInvalid) && (e & 31) <= bitCount) {
            TakeBits(e & 31);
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
    if (kind == kPrecode)
        return (uint32_t)sym << 16 | len;
    if (kind == kDist) {
        if (sym >= 30)
            return kInvalid | len;
        return (uint32_t)distBase[sym] << 16 | (uint32_t)distExtra[sym] << 8 | len;
    }
    if (sym < 256)
        return (uint32_t)sym << 16 | kLiteral | len;
    if (sym == 256)
        return kEndOfBlock | len;
    if (sym >= 286)
        return kInvalid | len;
    return (uint32_t)lengthBase[sym - 257] << 16 | (uint32_t)lengthExtra[sym - 257] << 8 | len;
}

inline uint32_t ReverseBits(uint32_t code, unsigned len)
{
    uint32_t r = 0;
    for (unsigned i = 0; i < len; i++) {
        r = r << 1 | (code & 1);
        code >>= 1;
    }
    return r;
}

/* Builds the decoding table of a code given by its code lengths (0: symbol unused) into a new
   heap block. Returns 0, kBadHeader for an over-subscribed or (but for a single code of one bit)
   incomplete set of lengths, or kNoMemory. With storage, the table goes there instead (it must
   hold storageEntries entries) and nothing is allocated. An empty set gives a table of invalid entries, so
   that only the use of such a code fails. */
int BuildTable(const uint8_t *lens, unsigned n, CodeKind kind, unsigned mainBits, CodeTable *t,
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
            return kBadHeader;
    }
    if (maxLen > 0 && left > 0 && (kind == kPrecode || maxLen != 1))
        return kBadHeader;

    /* Canonical codes (RFC 1951 section 3.2.2, step 2): the first code of each length. */
    uint32_t next[kMaxCodeBits + 1];
    next[0] = 0;
    next[1] = 0;
    for (unsigned len = 2; len <= kMaxCodeBits; len++)
        next[len] = (next[len - 1] + count[len - 1]) << 1;

    /* Symbols in canonical order (by length, then value) with their codes. */
    unsigned offset[kMaxCodeBits + 2];
    offset[1] = 0;
    for (unsigned len = 1; len <= kMaxCodeBits; len++)
        offset[len + 1] = offset[len] + count[len];
    uint16_t sorted[320];
    for (unsigned s = 0; s < n; s++)
        if (lens[s])
            sorted[offset[lens[s]]++] = (uint16_t)s;

    /* Size: the main table plus one subtable per distinct prefix of the codes longer than
       mainBits. Canonical codes grow with (length, symbol), so equal prefixes are adjacent. */
    unsigned subBits = maxLen > mainBits ? maxLen - mainBits : 0;
    unsigned links = 0;
    {
        uint32_t c[kMaxCodeBits + 1];
        memcpy(c, next, sizeof c);
        uint32_t lastPrefix = 0xFFFFFFFFu;
        for (unsigned len = 1; len <= kMaxCodeBits; len++)
            for (unsigned i = 0; i < count[len]; i++) {
                uint32_t cw = c[len]++;
                if (len > mainBits) {
                    uint32_t prefix = cw >> (len - mainBits);
                    if (prefix != lastPrefix) {
                        links++;
                        lastPrefix = prefix;
                    }
                }
            }
    }
    size_t size = ((size_t)1 << mainBits) + ((size_t)links << subBits);
    uint32_t *e = storage;
    if (storage) {
        if (size > storageEntries)
            return kBadHeader;  /* not reached: only the fixed codes, which fit, use storage */
    } else {
        e = (uint32_t *)malloc(size * sizeof(uint32_t));
        if (!e)
            return kNoMemory;
    }
    /* A complete code fills every slot of the main table and of each subtable; only an
       incomplete one (no codes, or a single code of one bit) leaves slots no code starts with. */
    if (left > 0)
        for (size_t i = 0; i < size; i++)
            e[i] = kInvalid;

    uint32_t mainSize = 1u << mainBits;
    uint32_t nextSub = mainSize;
    uint32_t lastPrefix = 0xFFFFFFFFu;
    uint32_t subStart = 0;
    unsigned k = 0;
    for (unsigned len = 1; len <= kMaxCodeBits; len++) {
        for (unsigned i = 0; i < count[len]; i++, k++) {
            unsigned sym = sorted[k];
            uint32_t cw = next[len]++;
            uint32_t rev = ReverseBits(cw, len);
            uint32_t entry = SymbolEntry(kind, sym, len);
            if (len <= mainBits) {
                for (uint32_t j = rev; j < mainSize; j += 1u << len)
                    e[j] = entry;
            } else {
                uint32_t prefix = cw >> (len - mainBits);
                if (prefix != lastPrefix) {
                    lastPrefix = prefix;
                    subStart = nextSub;
                    nextSub += 1u << subBits;
                    e[rev & (mainSize - 1)] = subStart << 16 | kLink | subBits << 8 | mainBits;
                }
                uint32_t subSize = 1u << subBits;
                for (uint32_t j = rev >> mainBits; j < subSize; j += 1u << (len - mainBits))
                    e[subStart + j] = entry;
            }
        }
    }
    t->entries = e;
    t->mainBits = mainBits;
    return 0;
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

inline BitBuf LoadWord(const unsigned char *p)
{
    BitBuf v;
    memcpy(&v, p, sizeof v);  /* x86 and the Win32 target are little-endian */
    return v;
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

/* Copies a match inside the window, source and destination both before its end. Writes exactly
   len bytes: the bytes behind the match still hold the previous lap's data, which later
   distances may reach. */
inline void CopyMatch(unsigned char *d, uint32_t len, uint32_t dist)
{
    const unsigned char *s = d - dist;
    unsigned char *end = d + len;
    if (dist >= 8) {
        if (len >= 8) {
            do {
                Copy8(d, s);
                d += 8;
                s += 8;
            } while (d + 8 <= end);
            if (d < end)
                Copy8(end - 8, end - 8 - dist);
        } else if (len >= 4) {
            Copy4(d, s);
            Copy4(end - 4, end - 4 - dist);
        } else {
            /* 1 to 3 bytes: a whole match has at least 3, the tail of a wrapped one may have
               fewer, and a byte more would overwrite the previous lap. */
            while (d < end)
                *d++ = *s++;
        }
    } else if (dist == 1 && len >= 8) {
        /* A run of one byte. */
        uint64_t v = 0x0101010101010101ull * s[0];
        do {
            memcpy(d, &v, 8);
            d += 8;
        } while (d + 8 <= end);
        memcpy(end - 8, &v, 8);
    } else {
        while (d < end)
            *d++ = *s++;
    }
}

/* Copies n bytes to d from s, which lies ahead of d in the window: each piece is read before
   any write reaches it. Inline, because the runtime's memmove is a call into a DLL in the Win32
   build, which dominates copies this short. */
inline void CopyAhead(unsigned char *d, const unsigned char *s, uint32_t n)
{
    unsigned char *end = d + n;
    if (s - d >= 8 && n >= 8) {
        do {
            Copy8(d, s);
            d += 8;
            s += 8;
        } while (d + 8 <= end);
        Copy8(end - 8, s + (end - d) - 8);
    } else {
        while (d < end)
            *d++ = *s++;
    }
}

/* ---- Huffman blocks ---- */

/* The fast loop: decodes while the input buffer holds kFastInput bytes and the window has room
   for a longest match after the literals of one step. Returns -1 to hand over to the careful
   path, 0 at the end of the block, or an error.

   Bits per step: a refill leaves at least kBitBufBits - 8 bits (56 or 24). In a 64-bit buffer
   that covers three literals (15 bits each), or two literals and a length code with its extra
   bits (15 + 5), before the one refill that the distance needs; a 32-bit buffer refills before
   every code. */
int DecodeFast(const CodeTable &lit, const CodeTable &dst)
{
    if (io->inCount < kFastInput)
        return -1;
    const unsigned char *in = io->inPtr;
    const unsigned char *inLimit = in + io->inCount - kFastInput;
    unsigned char *w = io->window;
    uint32_t pos = windowPos;
    BitBuf bb = bitBuffer;
    unsigned nb = bitCount;
    const uint32_t *lt = lit.entries;
    const uint32_t *dt = dst.entries;
    const bool wide = kBitBufBits >= 64;
    const uint32_t posLimit = INFLATE_WINDOW_SIZE - kMaxMatch - (wide ? 2 : 0);
    int result = -1;

/* Tops the buffer up to at least kBitBufBits - 8 bits with one word load. */
#define REFILL()                                              \
    do {                                                      \
        bb |= LoadWord(in) << nb;                             \
        in += (kBitBufBits - 1 - nb) >> 3;                    \
        nb |= kBitBufBits - 8;                                \
    } while (0)
#define LOOKUP(t, mainBits)                                                                  \
    do {                                                                                      \
        e = t[bb & ((1u << mainBits) - 1)];                                                   \
        if (e & kLink)                                                                        \
            e = t[(e >> 16) + ((bb >> mainBits) & ((1u << ((e >> 8) & 31)) - 1))];            \
    } while (0)
#define CONSUME(n)  \
    do {            \
        bb >>= (n); \
        nb -= (n);  \
    } while (0)

    uint32_t e = 0;
    if (wide) {
        /* The next literal/length entry is looked up before a match is copied, so that the
           table load overlaps the copy; the loop starts with that entry in hand. */
        REFILL();
        LOOKUP(lt, kLitLenBits);
    }
    while (in <= inLimit && pos <= posLimit) {
        if (!wide) {
            REFILL();
            LOOKUP(lt, kLitLenBits);
        }
        if (e & kLiteral) {
            CONSUME(e & 31);
            w[pos++] = (unsigned char)(e >> 16);
            if (!wide)
                continue;
            LOOKUP(lt, kLitLenBits);
            if (e & kLiteral) {
                CONSUME(e & 31);
                w[pos++] = (unsigned char)(e >> 16);
                LOOKUP(lt, kLitLenBits);
                if (e & kLiteral) {
                    CONSUME(e & 31);
                    w[pos++] = (unsigned char)(e >> 16);
                    REFILL();
                    LOOKUP(lt, kLitLenBits);
                    continue;
                }
            }
        }
        CONSUME(e & 31);
        if (e & (kEndOfBlock | kInvalid)) {
            result = (e & kEndOfBlock) ? 0 : kBadData;
            break;
        }
        unsigned extra = (e >> 8) & 31;
        uint32_t len = (e >> 16) + (uint32_t)(bb & (((BitBuf)1 << extra) - 1));
        CONSUME(extra);

        /* A distance code and its extra bits take up to 28 bits. */
        if (nb < (wide ? kMaxCodeBits + 13 : kMaxCodeBits))
            REFILL();
        LOOKUP(dt, kDistBits);
        CONSUME(e & 31);
        if (e & kInvalid) {
            result = kBadData;
            break;
        }
        extra = (e >> 8) & 31;
        if (!wide && nb < extra)
            REFILL();
        uint32_t dist = (e >> 16) + (uint32_t)(bb & (((BitBuf)1 << extra) - 1));
        CONSUME(extra);
        if (wide) {
            REFILL();
            LOOKUP(lt, kLitLenBits);
        }

        if (dist <= pos) {
            CopyMatch(w + pos, len, dist);
            pos += len;
        } else {
            if (!windowFull) {
                result = kBadData;
                break;
            }
            /* The source starts in the previous lap, behind the destination in the window:
               first the bytes up to the window's end (read before this copy overwrites any
               of them, so a forward copy gives the match's bytes), then the rest from the
               window's start, an ordinary copy at the same distance. */
            uint32_t first = dist - pos;
            if (first > len)
                first = len;
            CopyAhead(w + pos, w + (pos + INFLATE_WINDOW_SIZE - dist), first);
            if (len > first)
                CopyMatch(w + pos + first, len - first, dist);
            pos += len;
        }
    }
#undef REFILL
#undef LOOKUP
#undef CONSUME

    /* Whole bytes loaded but not consumed stay in the buffer; inPtr is the first byte not in it
       (at most its first bits are, from the last word load). */
    io->inCount -= (uint32_t)(in - io->inPtr);
    io->inPtr = in;
    bitBuffer = bb;
    bitCount = nb;
    windowPos = pos;
    if (result <= 0)
        AdvanceWindow();  /* a match may have ended exactly at the window's end */
    return result;
}

/* Decodes one symbol (a literal or a whole match) through the careful path. Returns -1 to go on,
   0 at the end of the block, or an error. */
int DecodeCarefulStep(const CodeTable &lit, const CodeTable &dst)
{
    uint32_t e = DecodeCareful(lit);
    if (!e || (e & kInvalid))
        return kBadData;
    if (e & kLiteral) {
        io->window[windowPos++] = (unsigned char)(e >> 16);
        AdvanceWindow();
        return -1;
    }
    if (e & kEndOfBlock)
        return 0;
    unsigned extra = (e >> 8) & 31;
    if (!NeedBits(extra))
        return kBadData;
    uint32_t len = (e >> 16) + TakeBits(extra);
    e = DecodeCareful(dst);
    if (!e || (e & kInvalid))
        return kBadData;
    extra = (e >> 8) & 31;
    if (!NeedBits(extra))
        return kBadData;
    uint32_t dist = (e >> 16) + TakeBits(extra);
    if (dist > windowPos && !windowFull)
        return kBadData;
    CopyCareful(len, dist);
    return -1;
}

int DecodeHuffman(const CodeTable &lit, const CodeTable &dst)
{
    for (;;) {
        int r = DecodeFast(lit, dst);
        if (r >= 0)
            return r;
        r = DecodeCarefulStep(lit, dst);
        if (r >= 0)
            return r;
    }
}

/* The fixed codes (RFC 1951 section 3.2.6): lengths of at most 9 and 5 bits fit the main tables,
   so the tables need no subtables. Built once; fixedReady tells whether they are. */
uint32_t fixedLitEntries[1u << kLitLenBits];
uint32_t fixedDistEntries[1u << kDistBits];
const CodeTable fixedLit = {fixedLitEntries, kLitLenBits};
const CodeTable fixedDist = {fixedDistEntries, kDistBits};
bool fixedReady;

void BuildFixedTables(void)
{
    uint8_t lens[288 + 32];
    memset(lens, 8, 144);
    memset(lens + 144, 9, 112);
    memset(lens + 256, 7, 24);
    memset(lens + 280, 8, 8);
    memset(lens + 288, 5, 32);
    CodeTable t;
    BuildTable(lens, 288, kLitLen, kLitLenBits, &t, fixedLitEntries, sizeof fixedLitEntries / sizeof *fixedLitEntries);
    BuildTable(lens + 288, 32, kDist, kDistBits, &t, fixedDistEntries, sizeof fixedDistEntries / sizeof *fixedDistEntries);
    fixedReady = true;
}

int DecodeFixedBlock(void)
{
    if (!fixedReady)
        BuildFixedTables();
    return DecodeHuffman(fixedLit, fixedDist);
}

/* RFC 1951 section 3.2.7. */
int DecodeDynamicBlock(void)
{
    if (!NeedBits(14))
        return kBadData;
    unsigned nlen = TakeBits(5) + 257;
    unsigned ndist = TakeBits(5) + 1;
    unsigned ncode = TakeBits(4) + 4;
    if (nlen > 286 || ndist > 30)
        return kBadHeader;

    uint8_t lens[286 + 30];
    uint8_t codeLens[19] = {0};
    for (unsigned i = 0; i < ncode; i++) {
        if (!NeedBits(3))
            return kBadData;
        codeLens[precodeOrder[i]] = (uint8_t)TakeBits(3);
    }
    int r = BuildTable(codeLens, 19, kPrecode, kPrecodeBits, &preTable);
    if (r == kNoMemory)
        goto out;
    if (r)
        return r;

    /* Code lengths of both codes form one sequence: repeats may cross from one to the other. */
    for (unsigned i = 0; i < nlen + ndist;) {
        uint32_t e = DecodeCareful(preTable);
        if (!e || (e & kInvalid)) {
            r = kBadData;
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
                r = kBadHeader;
                goto out;
            }
            value = lens[i - 1];
            if (!NeedBits(2)) {
                r = kBadData;
                goto out;
            }
            repeat = 3 + TakeBits(2);
        } else if (sym == 17) {
            if (!NeedBits(3)) {
                r = kBadData;
                goto out;
            }
            repeat = 3 + TakeBits(3);
        } else {
            if (!NeedBits(7)) {
                r = kBadData;
                goto out;
            }
            repeat = 11 + TakeBits(7);
        }
        if (i + repeat > nlen + ndist) {
            r = kBadHeader;
            goto out;
        }
        memset(lens + i, (int)value, repeat);
        i += repeat;
    }
    FreeTable(&preTable);

    /* A block without an end-of-block code can never end. */
    if (lens[256] == 0)
        return kBadHeader;
    {
        r = BuildTable(lens, nlen, kLitLen, kLitLenBits, &litTable);
        if (r == 0)
            r = BuildTable(lens + nlen, ndist, kDist, kDistBits, &distTable);
        if (r == 0)
            r = DecodeHuffman(litTable, distTable);
        FreeTable(&litTable);
        FreeTable(&distTable);
    }
out:
    FreeTable(&preTable);
    return r;
}

/* RFC 1951 section 3.2.4. */
int DecodeStoredBlock(void)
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
            return kBadData;
        len = TakeBits(16);
        if (!NeedBits(16))
            return kBadData;
        nlen = TakeBits(16);
    }
    if (len != (~nlen & 0xFFFF))
        return kBadHeader;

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
            return kBadData;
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
    return 0;
}

}  // namespace

int Inflate(InflateIo *record)
{
    io = record;
    bitBuffer = 0;
    bitCount = 0;
    windowPos = 0;
    windowFull = 0;
    int last;
    do {
        if (!NeedBits(3))
            return kBadData;
        last = (int)TakeBits(1);
        uint32_t type = TakeBits(2);
        int r;
        if (type == 0)
            r = DecodeStoredBlock();
        else if (type == 1)
            r = DecodeFixedBlock();
        else if (type == 2)
            r = DecodeDynamicBlock();
        else
            r = kBadHeader;
        if (r) {
            if (r == kNoMemory)
                fputs("\n*** inflate out of memory *** ", stderr);
            return r;
        }
    } while (!last);
    io->flush(io, windowPos);
    return 0;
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
