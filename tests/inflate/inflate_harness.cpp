/* The decoder's input and output in memory, for the decoder tests and the fuzz target. */
#include "tests/inflate/inflate_harness.h"

#include <stdio.h>
#include <string.h>

#include <zlib.h>

#include "unzip/inflate.h"

namespace {

// Runs Inflate over a byte vector in memory and collects what it writes, with raw zlib inflate and
// deflate beside it as a reference. RunInflate sets the variables below, and Fill and Flush,
// called back during Inflate, read and advance them. Because that state is shared, only one run
// can be in progress at a time.
const Bytes *source;
size_t sourcePos;
size_t chunkSize;
Bytes *chunkBlock;   /* the current chunk, exactly its size */
InflateRun *run;
int ended;
Bytes window;

uint32_t Fill(InflateIo *io)
{
    // The old chunk is freed before the next is made, so a decoder still reading through an old
    // inPtr touches freed memory, which the address sanitizer reports.
    delete chunkBlock;
    chunkBlock = 0;
    if (ended)
        run->fillsAfterEnd++;
    size_t n = source->size() - sourcePos;
    if (n > chunkSize)
        n = chunkSize;
    if (n == 0) {
        ended = 1;
        io->inCount = 0;
        io->inPtr = 0;
        return 0;
    }
    // A 10-byte source with chunkSize 4 is delivered as 4, 4 and 2 bytes, then 0.
    chunkBlock = new Bytes(source->begin() + (ptrdiff_t)sourcePos,
                           source->begin() + (ptrdiff_t)(sourcePos + n));
    sourcePos += n;
    run->bytesDelivered += n;
    io->inPtr = chunkBlock->data();
    io->inCount = (uint32_t)n;
    return (uint32_t)n;
}

void Flush(InflateIo *io, uint32_t count)
{
    run->flushCounts.push_back(count);
    if (count > INFLATE_WINDOW_SIZE)
        count = INFLATE_WINDOW_SIZE;  /* recorded above; the test fails on it */
    run->output.insert(run->output.end(), io->window, io->window + count);
}

}  // namespace

InflateRun RunInflate(const Bytes &stream, size_t chunk)
{
    InflateRun r;
    source = &stream;
    sourcePos = 0;
    chunkSize = chunk;
    run = &r;
    ended = 0;
    /* The window exactly as large as the decoder may use, so that a write beyond it is caught. */
    window.assign(INFLATE_WINDOW_SIZE, 0);
    InflateIo io = {};
    io.fill = Fill;
    io.flush = Flush;
    io.window = window.data();
    r.result = Inflate(&io);
    // With 20 bytes delivered, 3 left in inCount and 2 whole bytes given back, the stream took 15.
    if (r.result == INFLATE_DONE)
        r.bytesUsed = r.bytesDelivered - io.inCount - InflateUnusedBytes();
    delete chunkBlock;
    chunkBlock = 0;
    // run points at the local r, so it must not outlive this call.
    run = 0;
    return r;
}

bool ZlibInflate(const Bytes &stream, Bytes *out)
{
    z_stream z;
    memset(&z, 0, sizeof z);
    // Negative window bits select raw Deflate, without zlib header or checksum, over a 32 KB
    // window.
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    out->clear();
    unsigned char buf[65536];
    z.next_in = const_cast<unsigned char *>(stream.data());
    z.avail_in = (uInt)stream.size();
    int rc;
    // A full buffer may leave output pending, so the loop goes on even without input. A truncated
    // stream stops short of Z_STREAM_END and yields false.
    do {
        z.next_out = buf;
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out->insert(out->end(), buf, buf + (sizeof buf - z.avail_out));
    } while (rc == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

Bytes ZlibDeflate(const Bytes &data, int level, int strategy)
{
    z_stream z;
    memset(&z, 0, sizeof z);
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
    // deflateBound covers the worst case, so a single Z_FINISH call completes the stream.
    Bytes out(deflateBound(&z, (uLong)data.size()) + 16);
    z.next_in = const_cast<unsigned char *>(data.data());
    z.avail_in = (uInt)data.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

std::string Describe(const Bytes &b, size_t max)
{
    std::string s;
    char hex[4];
    for (size_t i = 0; i < b.size() && i < max; i++) {
        snprintf(hex, sizeof hex, "%02x", b[i]);
        s += hex;
    }
    if (b.size() > max)
        s += "...";
    return s + " (" + std::to_string(b.size()) + " bytes)";
}
