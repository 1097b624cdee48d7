/* Benchmark of the Deflate decoder against zlib on stream shapes whose cost is per block (empty
   fixed blocks, empty stored blocks, a full dynamic table per block) and on zlib's own streams at
   every level and strategy. Figures are MB/s of input (the compressed stream); each shape is
   decoded in alternating rounds, ours then zlib's, and the ratio of times (ours / zlib) is given
   as the median with its range over the rounds. Neither side computes a CRC or writes anything:
   both hand 28,672-byte input pieces to the decoder and take 32 KiB of output at a time.

       inflate_shapes [ROUNDS [FILTER]]    (default 7 rounds; FILTER: only rows whose name holds it) */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "tests/inflate/stream_shapes.h"
#include "unzip/inflate.h"

namespace {

const uint32_t kPiece = 28672;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/* Our decoder's input and output in memory. */
const unsigned char *source;
size_t sourceLeft;
size_t produced;
unsigned char window[INFLATE_WINDOW_SIZE];

uint32_t Fill(InflateIo *io)
{
    uint32_t n = sourceLeft < kPiece ? (uint32_t)sourceLeft : kPiece;
    io->inPtr = source;
    io->inCount = n;
    source += n;
    sourceLeft -= n;
    return n;
}

void Flush(InflateIo *, uint32_t count)
{
    produced += count;
}

size_t Ours(const Bytes &stream)
{
    source = stream.data();
    sourceLeft = stream.size();
    produced = 0;
    InflateIo io = {};
    io.fill = Fill;
    io.flush = Flush;
    io.window = window;
    if (Inflate(&io) != INFLATE_DONE) {
        fprintf(stderr, "our Inflate failed\n");
        exit(1);
    }
    return produced;
}

size_t Zlib(const Bytes &stream)
{
    z_stream z;
    memset(&z, 0, sizeof z);
    inflateInit2(&z, -15);
    static unsigned char out[INFLATE_WINDOW_SIZE];
    size_t done = 0, total = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (z.avail_in == 0) {
            size_t n = std::min<size_t>(stream.size() - done, kPiece);
            z.next_in = const_cast<unsigned char *>(stream.data() + done);
            z.avail_in = (uInt)n;
            done += n;
        }
        z.next_out = out;
        z.avail_out = sizeof out;
        rc = inflate(&z, Z_NO_FLUSH);
        total += sizeof out - z.avail_out;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) {
        fprintf(stderr, "zlib's inflate failed\n");
        exit(1);
    }
    return total;
}

Bytes ZlibStream(const Bytes &data, int level, int strategy)
{
    z_stream z;
    memset(&z, 0, sizeof z);
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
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

/* Text-like data from a fixed word list and seed, the same on every machine. */
Bytes TextData(size_t size)
{
    static const char *words[] = {"the ", "archive ", "entry ", "window ", "of ", "data ", "setup ",
                                  "folder ", "\n", "deflate ", "a ", "is ", "block ", "Huffman ",
                                  "Tarvik ", "install ", "0123 ", "file ", "name ", "size "};
    std::mt19937 rng(20261218);
    Bytes b;
    while (b.size() < size) {
        const char *w = words[rng() % 20];
        b.insert(b.end(), w, w + strlen(w));
        if (rng() % 16 == 0)
            b.push_back((unsigned char)rng());
    }
    b.resize(size);
    return b;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

const char *filter;

/* Rounds of ours then zlib's; each timing repeats the decode until it has run 20 ms at least. */
void Row(const char *name, const Bytes &stream, int rounds)
{
    if (filter && !strstr(name, filter))
        return;
    size_t expected = Zlib(stream);
    if (Ours(stream) != expected) {
        fprintf(stderr, "%s: output sizes differ\n", name);
        exit(1);
    }
    double t = Now();
    Ours(stream);
    t = Now() - t;
    int repeats = t >= 0.02 ? 1 : (int)(0.02 / (t > 1e-6 ? t : 1e-6)) + 1;
    std::vector<double> ours, zlib, ratio;
    for (int r = 0; r < rounds; r++) {
        double t0 = Now();
        for (int i = 0; i < repeats; i++)
            Ours(stream);
        double t1 = Now();
        for (int i = 0; i < repeats; i++)
            Zlib(stream);
        double t2 = Now();
        double mb = (double)stream.size() * repeats / 1e6;
        ours.push_back(mb / (t1 - t0));
        zlib.push_back(mb / (t2 - t1));
        ratio.push_back((t1 - t0) / (t2 - t1));
    }
    printf("%-28s %9zu  %9.1f  %9.1f   %5.2fx  [%5.2f, %5.2f]\n", name, stream.size(), Median(ours),
           Median(zlib), Median(ratio), *std::min_element(ratio.begin(), ratio.end()),
           *std::max_element(ratio.begin(), ratio.end()));
    fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
    int rounds = argc > 1 ? atoi(argv[1]) : 7;
    if (rounds < 1)
        rounds = 1;
    filter = argc > 2 ? argv[2] : nullptr;
    printf("%d alternating rounds; MB/s of compressed input; time ratio ours/zlib: median [min, max]\n", rounds);
    printf("%-28s %9s  %9s  %9s   %s\n", "shape", "bytes", "ours", "zlib", "ratio");
    Row("empty fixed blocks", EmptyFixedBlocks(2000000), rounds);
    Row("empty stored blocks", EmptyStoredBlocks(500000), rounds);
    Row("full dynamic table per block", FullDynamicBlocks(20000), rounds);
    static const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    static const char *strategyNames[] = {"default", "filtered", "huffman", "rle", "fixed"};
    Bytes text = TextData(4000000);
    for (int s = 0; s < 5; s++)
        for (int level = 0; level <= 9; level++) {
            char name[64];
            snprintf(name, sizeof name, "zlib level %d, %s", level, strategyNames[s]);
            Row(name, ZlibStream(text, level, strategies[s]), rounds);
        }
    return 0;
}
