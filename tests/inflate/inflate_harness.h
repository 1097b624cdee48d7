/* Runs the decoder over a byte stream in memory, through its input and output record. */
#ifndef TK_TESTS_INFLATE_HARNESS_H
#define TK_TESTS_INFLATE_HARNESS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "unzip/inflate.h"

typedef std::vector<unsigned char> Bytes;

struct InflateRun {
    InflateResult result = INFLATE_BAD_DATA;  /* set by RunInflate */
    Bytes output;
    size_t bytesDelivered = 0;   /* input bytes handed out by the fill routine */
    /* After INFLATE_DONE: the input bytes the stream took, the ones delivered less those left in
       the input record and the whole bytes the decoder gives back (InflateUnusedBytes). */
    size_t bytesUsed = 0;
    int fillsAfterEnd = 0;       /* fill calls after it had returned 0 */
    std::vector<uint32_t> flushCounts;  /* the counts flush was given, in order */

    /* Every flush but the last moved a whole window, and the last at most that. */
    bool FlushesWhole() const
    {
        for (size_t i = 0; i < flushCounts.size(); i++)
            if (flushCounts[i] > 32768 || (i + 1 < flushCounts.size() && flushCounts[i] != 32768))
                return false;
        return true;
    }
};

/* Decodes stream, handing it out chunk bytes at a time; every chunk sits in a heap block of its
   exact size, so that a read beyond inCount is caught by the address sanitizer. */
InflateRun RunInflate(const Bytes &stream, size_t chunk);

/* zlib's raw inflate of the same stream: true and the output when it reaches the stream's end. */
bool ZlibInflate(const Bytes &stream, Bytes *out);

/* zlib's raw deflate at the given level and strategy. */
Bytes ZlibDeflate(const Bytes &data, int level, int strategy);

std::string Describe(const Bytes &b, size_t max = 32);

#endif
