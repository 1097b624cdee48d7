/* A small, plain Deflate decoder (RFC 1951), bit by bit with canonical-code counting tables.
   Temporary: the fast table-driven decoder replaces it. */
#include "unzip/inflate.h"

#include "unzip/unzip_state.h"

#define MAX_BITS 15
#define MAX_LITERAL_CODES 286
#define MAX_DISTANCE_CODES 30
#define FIXED_LITERAL_CODES 288

struct Huffman {
    short count[MAX_BITS + 1];   /* codes of each length */
    short symbol[FIXED_LITERAL_CODES];  /* symbols in canonical order */
};

static uint32_t bitBuffer;
static int bitCount;
static uint32_t windowPos;
static uint32_t totalOut;  /* bytes decoded in this entry, for the distance check */

/* 0 when the entry's data has run out. */
static int NeedBits(int need)
{
    while (bitCount < need) {
        if (unzipState.inCount == 0 && FillInput() == 0)
            return 0;
        bitBuffer |= (uint32_t)*unzipState.inPtr++ << bitCount;
        --unzipState.inCount;
        bitCount += 8;
    }
    return 1;
}

static uint32_t TakeBits(int need)
{
    uint32_t value = bitBuffer & ((1u << need) - 1);
    bitBuffer >>= need;
    bitCount -= need;
    return value;
}

static void PutByte(unsigned char b)
{
    unzipState.slideWindow[windowPos++] = b;
    ++totalOut;
    if (windowPos == UNZIP_WINDOW_SIZE) {
        FlushWindow(UNZIP_WINDOW_SIZE);
        windowPos = 0;
    }
}

/* Builds the counting table; <0 over-subscribed, >0 incomplete, 0 complete (RFC 1951 3.2.2). */
static int BuildHuffman(Huffman *h, const unsigned char *lengths, int n)
{
    for (int len = 0; len <= MAX_BITS; ++len)
        h->count[len] = 0;
    for (int i = 0; i < n; ++i)
        ++h->count[lengths[i]];
    if (h->count[0] == n)
        return 0;
    int left = 1;
    for (int len = 1; len <= MAX_BITS; ++len) {
        left <<= 1;
        left -= h->count[len];
        if (left < 0)
            return left;
    }
    short offsets[MAX_BITS + 1];
    offsets[1] = 0;
    for (int len = 1; len < MAX_BITS; ++len)
        offsets[len + 1] = (short)(offsets[len] + h->count[len]);
    for (int i = 0; i < n; ++i)
        if (lengths[i])
            h->symbol[offsets[lengths[i]]++] = (short)i;
    return left;
}

/* The next symbol, -1 for an invalid code, -2 when the data runs out. */
static int Decode(const Huffman *h)
{
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= MAX_BITS; ++len) {
        if (!NeedBits(1))
            return -2;
        code |= (int)TakeBits(1);
        int count = h->count[len];
        if (code - count < first)
            return h->symbol[index + (code - first)];
        index += count;
        first += count;
        first <<= 1;
        code <<= 1;
    }
    return -1;
}

static const short lengthBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                     35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
static const short lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                      3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
static const short distanceBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129,
                                       193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097,
                                       6145, 8193, 12289, 16385, 24577};
static const short distanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                                        7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

/* Decodes one block's codes up to the end-of-block symbol (RFC 1951 3.2.5). 0, 1 or 2. */
static int Codes(const Huffman *literals, const Huffman *distances)
{
    for (;;) {
        int symbol = Decode(literals);
        if (symbol < 0)
            return symbol == -2 ? 2 : 1;
        if (symbol < 256) {
            PutByte((unsigned char)symbol);
            continue;
        }
        if (symbol == 256)
            return 0;
        symbol -= 257;
        if (symbol >= 29)
            return 1;
        if (!NeedBits(lengthExtra[symbol]))
            return 2;
        uint32_t length = (uint32_t)lengthBase[symbol] + TakeBits(lengthExtra[symbol]);
        symbol = Decode(distances);
        if (symbol < 0)
            return symbol == -2 ? 2 : 1;
        if (symbol >= 30)
            return 1;
        if (!NeedBits(distanceExtra[symbol]))
            return 2;
        uint32_t distance = (uint32_t)distanceBase[symbol] + TakeBits(distanceExtra[symbol]);
        if (distance > totalOut)
            return 1;  /* before the start of the entry's output */
        while (length--)
            PutByte(unzipState.slideWindow[(windowPos - distance) & (UNZIP_WINDOW_SIZE - 1)]);
    }
}

static int Stored(void)
{
    bitBuffer = 0;  /* the rest of the current byte is padding (RFC 1951 3.2.4) */
    bitCount = 0;
    if (!NeedBits(16))
        return 2;
    uint32_t length = TakeBits(16);
    if (!NeedBits(16))
        return 2;
    if (TakeBits(16) != (~length & 0xFFFF))
        return 1;
    while (length--) {
        if (!NeedBits(8))
            return 2;
        PutByte((unsigned char)TakeBits(8));
    }
    return 0;
}

static int Fixed(void)
{
    static Huffman literals, distances;
    static int built;
    if (!built) {
        unsigned char lengths[FIXED_LITERAL_CODES];
        int i = 0;
        for (; i < 144; ++i) lengths[i] = 8;
        for (; i < 256; ++i) lengths[i] = 9;
        for (; i < 280; ++i) lengths[i] = 7;
        for (; i < FIXED_LITERAL_CODES; ++i) lengths[i] = 8;
        BuildHuffman(&literals, lengths, FIXED_LITERAL_CODES);
        for (i = 0; i < MAX_DISTANCE_CODES; ++i) lengths[i] = 5;
        BuildHuffman(&distances, lengths, MAX_DISTANCE_CODES);
        built = 1;
    }
    return Codes(&literals, &distances);
}

static int Dynamic(void)
{
    static const unsigned char order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    unsigned char lengths[MAX_LITERAL_CODES + MAX_DISTANCE_CODES];
    Huffman literals, distances;
    if (!NeedBits(14))
        return 2;
    int nlen = (int)TakeBits(5) + 257;
    int ndist = (int)TakeBits(5) + 1;
    int ncode = (int)TakeBits(4) + 4;
    if (nlen > MAX_LITERAL_CODES || ndist > MAX_DISTANCE_CODES)
        return 1;
    int index = 0;
    for (; index < ncode; ++index) {
        if (!NeedBits(3))
            return 2;
        lengths[order[index]] = (unsigned char)TakeBits(3);
    }
    for (; index < 19; ++index)
        lengths[order[index]] = 0;
    if (BuildHuffman(&literals, lengths, 19) != 0)
        return 1;  /* the code-length code must be complete */
    index = 0;
    while (index < nlen + ndist) {
        int symbol = Decode(&literals);
        if (symbol < 0)
            return symbol == -2 ? 2 : 1;
        if (symbol < 16) {
            lengths[index++] = (unsigned char)symbol;
            continue;
        }
        unsigned char repeated = 0;
        int times;
        if (symbol == 16) {
            if (index == 0)
                return 1;
            repeated = lengths[index - 1];
            if (!NeedBits(2))
                return 2;
            times = 3 + (int)TakeBits(2);
        } else if (symbol == 17) {
            if (!NeedBits(3))
                return 2;
            times = 3 + (int)TakeBits(3);
        } else {
            if (!NeedBits(7))
                return 2;
            times = 11 + (int)TakeBits(7);
        }
        if (index + times > nlen + ndist)
            return 1;
        while (times--)
            lengths[index++] = repeated;
    }
    if (lengths[256] == 0)
        return 1;  /* no end-of-block code */
    int err = BuildHuffman(&literals, lengths, nlen);
    if (err < 0 || (err > 0 && nlen - literals.count[0] != 1))
        return 1;
    err = BuildHuffman(&distances, lengths + nlen, ndist);
    if (err < 0 || (err > 0 && ndist - distances.count[0] != 1))
        return 1;
    return Codes(&literals, &distances);
}

int Inflate(void)
{
    bitBuffer = 0;
    bitCount = 0;
    windowPos = 0;
    totalOut = 0;
    int last;
    do {
        if (!NeedBits(3))
            return 2;
        last = (int)TakeBits(1);
        int type = (int)TakeBits(2);
        int err = type == 0 ? Stored() : type == 1 ? Fixed() : type == 2 ? Dynamic() : 1;
        if (err)
            return err;
    } while (!last);
    FlushWindow(windowPos);
    return 0;
}
