/* libFuzzer target: raw Deflate streams through the decoder, checked against zlib's inflate. The
   first input byte picks the size of the input chunks, the rest is the stream. */
#include <stdio.h>
#include <stdlib.h>

#include "tests/inflate/inflate_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const size_t chunks[8] = {1, 2, 5, 16, 17, 300, 4096, 28672};
    size_t chunk = chunks[data[0] & 7];
    Bytes stream(data + 1, data + size);
    InflateRun r = RunInflate(stream, chunk);
    Bytes zout;
    bool zok = ZlibInflate(stream, &zout);
    if (r.fillsAfterEnd != 0 || !r.FlushesWhole()) {
        fprintf(stderr, "FillInput after the end (%d) or a partial flush\n", r.fillsAfterEnd);
        abort();
    }
    if (zok != (r.result == INFLATE_DONE)) {
        fprintf(stderr, "zlib %s, Inflate returned %d\n", zok ? "accepts" : "rejects", (int)r.result);
        abort();
    }
    if (zok && zout != r.output) {
        fprintf(stderr, "output differs: %zu bytes against zlib's %zu\n", r.output.size(), zout.size());
        abort();
    }
    return 0;
}
