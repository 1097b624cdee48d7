/* Benchmark of the Deflate decoder and CRC-32 against zlib (and libdeflate where it is built),
   and of the bare traditional cipher: each file named on the command line is compressed in memory
   as one raw Deflate stream at zlib's level 6 and decoded by each decoder. The contenders run in
   alternating rounds (ours, then the others, the order turning each round), so that a burst of
   load on the machine falls on all of them; each figure is MB/s of decoded output (for the
   cipher: of deflated bytes) as the median over the rounds with its range, and each ratio the
   median and range of the per-round ratios. Built natively and for Win32 (run under Wine). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <zlib.h>
#ifdef TK_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include "unzip/crc32.h"
#include "unzip/engine.h"
#include "unzip/inflate.h"
#include "unzip/unzip_state.h"

/* decrypt.cpp's keys live in the engine's record; its header check, which reads from the archive
   and may fail the run, is never called here: the benchmark runs the bare cipher on memory. */
UnzipState unzipState;

void ReadArchive(void *, uint32_t)
{
    fprintf(stderr, "no archive to read\n");
    exit(1);
}

void FailRun(unsigned, ...)
{
    fprintf(stderr, "the run failed\n");
    exit(1);
}

namespace {

typedef std::vector<unsigned char> Bytes;

/* The engine's reader and output, in memory: 28,672-byte reads, output gathered in a buffer of
   that size the way the engine's output does (without CRC or writing). */
const unsigned char *source;
size_t sourceLeft;
unsigned char inputBuffer[UNZIP_BUFFER_SIZE];
unsigned char outputBuffer[UNZIP_BUFFER_SIZE];
uint32_t outCount;
size_t produced;

uint32_t FillInput(InflateIo *io)
{
    uint32_t n = sourceLeft < UNZIP_READ_SIZE ? (uint32_t)sourceLeft : UNZIP_READ_SIZE;
    memcpy(inputBuffer, source, n);
    source += n;
    sourceLeft -= n;
    io->inPtr = inputBuffer;
    io->inCount = n;
    return n;
}

void FlushWindow(InflateIo *io, uint32_t count)
{
    const unsigned char *w = io->window;
    while (count > 0) {
        uint32_t n = UNZIP_READ_SIZE - outCount;
        if (n > count)
            n = count;
        memcpy(outputBuffer + outCount, w, n);
        w += n;
        count -= n;
        outCount += n;
        produced += n;
        if (outCount == UNZIP_READ_SIZE)
            outCount = 0;
    }
}

struct Stream {
    Bytes data;
    Bytes deflated;
};

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Bytes ReadFile(const char *path)
{
    Bytes b;
    FILE *f = fopen(path, "rb");
    if (!f)
        return b;
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        b.insert(b.end(), buf, buf + n);
    fclose(f);
    return b;
}

Bytes Deflate(const Bytes &data)
{
    z_stream z;
    memset(&z, 0, sizeof z);
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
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

unsigned char *window;

size_t OursOnce(const std::vector<Stream> &streams)
{
    size_t total = 0;
    for (const Stream &s : streams) {
        source = s.deflated.data();
        sourceLeft = s.deflated.size();
        InflateIo io = {};
        io.fill = FillInput;
        io.flush = FlushWindow;
        io.window = window;
        produced = 0;
        outCount = 0;
        if (Inflate(&io) != 0 || produced != s.data.size()) {
            fprintf(stderr, "our Inflate failed\n");
            exit(1);
        }
        total += produced;
    }
    return total;
}

/* zlib the way an extractor uses it: 28,672-byte input pieces, 32 KiB of output at a time. */
size_t ZlibOnce(const std::vector<Stream> &streams)
{
    static unsigned char out[32768];
    size_t total = 0;
    for (const Stream &s : streams) {
        z_stream z;
        memset(&z, 0, sizeof z);
        inflateInit2(&z, -15);
        const unsigned char *in = s.deflated.data();
        size_t left = s.deflated.size();
        int rc = Z_OK;
        while (rc == Z_OK) {
            if (z.avail_in == 0) {
                size_t n = left < UNZIP_READ_SIZE ? left : UNZIP_READ_SIZE;
                z.next_in = const_cast<unsigned char *>(in);
                z.avail_in = (uInt)n;
                in += n;
                left -= n;
            }
            z.next_out = out;
            z.avail_out = sizeof out;
            rc = inflate(&z, Z_NO_FLUSH);
            total += sizeof out - z.avail_out;
        }
        inflateEnd(&z);
        if (rc != Z_STREAM_END) {
            fprintf(stderr, "zlib inflate failed\n");
            exit(1);
        }
    }
    return total;
}

#ifdef TK_HAVE_LIBDEFLATE
/* libdeflate needs the whole stream and the whole output in memory. */
size_t LibdeflateOnce(const std::vector<Stream> &streams, Bytes *out)
{
    static libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    size_t total = 0;
    for (const Stream &s : streams) {
        size_t n = 0;
        if (libdeflate_deflate_decompress(d, s.deflated.data(), s.deflated.size(), out->data(),
                                          s.data.size(), &n) != LIBDEFLATE_SUCCESS) {
            fprintf(stderr, "libdeflate failed\n");
            exit(1);
        }
        total += n;
    }
    return total;
}
#endif

const int rounds = 7;

/* Runs every contender once a round, the starting contender turning each round; the MB/s of each
   contender in each round. */
std::vector<std::vector<double>> Alternate(size_t bytes, const std::vector<std::function<void()>> &contenders)
{
    size_t n = contenders.size();
    std::vector<std::vector<double>> rates(n);
    for (int round = 0; round < rounds; round++)
        for (size_t k = 0; k < n; k++) {
            size_t i = (k + round) % n;
            double t0 = Now();
            contenders[i]();
            rates[i].push_back(bytes / (Now() - t0) / 1e6);
        }
    return rates;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/* "median (low-high)" of a list of figures. */
std::string Spread(std::vector<double> v, const char *format)
{
    std::sort(v.begin(), v.end());
    char text[96];
    std::string f = std::string(format) + " (" + format + "-" + format + ")";
    snprintf(text, sizeof text, f.c_str(), v[v.size() / 2], v.front(), v.back());
    return text;
}

/* The per-round ratios a / b. */
std::vector<double> Ratios(const std::vector<double> &a, const std::vector<double> &b)
{
    std::vector<double> r;
    for (size_t i = 0; i < a.size(); i++)
        r.push_back(a[i] / b[i]);
    return r;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: inflate_bench LABEL FILE|@LIST...\n");
        return 2;
    }
    const char *label = argv[1];
    std::vector<Stream> streams;
    size_t bytes = 0, deflatedBytes = 0, largest = 0;
    std::vector<std::string> names;
    for (int i = 2; i < argc; i++) {
        if (argv[i][0] != '@') {
            names.push_back(argv[i]);
            continue;
        }
        /* @LIST: one file name a line. */
        FILE *list = fopen(argv[i] + 1, "r");
        char line[4096];
        while (list && fgets(line, sizeof line, list)) {
            line[strcspn(line, "\r\n")] = 0;
            if (line[0])
                names.push_back(line);
        }
        if (list)
            fclose(list);
    }
    for (const std::string &name : names) {
        Stream s;
        s.data = ReadFile(name.c_str());
        if (s.data.empty())
            continue;
        s.deflated = Deflate(s.data);
        bytes += s.data.size();
        deflatedBytes += s.deflated.size();
        if (s.data.size() > largest)
            largest = s.data.size();
        streams.push_back(std::move(s));
    }
    window = (unsigned char *)calloc(1, UNZIP_WINDOW_BLOCK);

    printf("%-8s %s  %zu streams, %.1f MB -> %.1f MB deflated; %d alternating rounds\n", label,
           sizeof(void *) == 4 ? "32-bit" : "64-bit", streams.size(), bytes / 1e6, deflatedBytes / 1e6, rounds);
    std::vector<std::function<void()>> decoders = {[&] { OursOnce(streams); }, [&] { ZlibOnce(streams); }};
#ifdef TK_HAVE_LIBDEFLATE
    Bytes out(largest);
    decoders.push_back([&] { LibdeflateOnce(streams, &out); });
#endif
    std::vector<std::vector<double>> inflate = Alternate(bytes, decoders);
    printf("  inflate MB/s: ours %s, zlib %s %s; ours/zlib %s", Spread(inflate[0], "%.0f").c_str(), zlibVersion(),
           Spread(inflate[1], "%.0f").c_str(), Spread(Ratios(inflate[0], inflate[1]), "%.2f").c_str());
#ifdef TK_HAVE_LIBDEFLATE
    printf("; libdeflate %s, ours/libdeflate %s", Spread(inflate[2], "%.0f").c_str(),
           Spread(Ratios(inflate[0], inflate[2]), "%.2f").c_str());
#endif
    printf("\n");

    /* CRC-32 over the decoded data in the engine's 28,672-byte pieces. */
    uint32_t a = 0, b = 0, c = 0;
    std::vector<std::vector<double>> crc = Alternate(bytes, {
        [&] {
            for (const Stream &s : streams)
                for (size_t p = 0; p < s.data.size(); p += UNZIP_READ_SIZE) {
                    size_t n = s.data.size() - p < UNZIP_READ_SIZE ? s.data.size() - p : UNZIP_READ_SIZE;
                    a = UpdateCrc(a, s.data.data() + p, n);
                }
        },
        [&] {
            for (const Stream &s : streams)
                for (size_t p = 0; p < s.data.size(); p += UNZIP_READ_SIZE) {
                    size_t n = s.data.size() - p < UNZIP_READ_SIZE ? s.data.size() - p : UNZIP_READ_SIZE;
                    b = (uint32_t)crc32(b, s.data.data() + p, (uInt)n);
                }
        },
        [&] {
            for (const Stream &s : streams)
                for (unsigned char ch : s.data)
                    c = crcTable[(c ^ ch) & 0xFF] ^ (c >> 8);
        },
    });
    printf("  crc32 MB/s: ours %s, zlib %s, byte table %s; ours/zlib %s   [%08x %08x %08x]\n",
           Spread(crc[0], "%.0f").c_str(), Spread(crc[1], "%.0f").c_str(), Spread(crc[2], "%.0f").c_str(),
           Spread(Ratios(crc[0], crc[1]), "%.2f").c_str(), (unsigned)a, (unsigned)b, (unsigned)c);

    /* The traditional cipher alone, as the engine decrypts an entry's data: over the deflated
       bytes, in 28,672-byte reads, every key step waiting on the one before. */
    Bytes cipherBuffer(UNZIP_READ_SIZE);
    std::vector<std::vector<double>> cipher = Alternate(deflatedBytes, {[&] {
        InitKeys("benchpass");
        for (const Stream &s : streams)
            for (size_t p = 0; p < s.deflated.size(); p += UNZIP_READ_SIZE) {
                size_t n = s.deflated.size() - p < UNZIP_READ_SIZE ? s.deflated.size() - p : UNZIP_READ_SIZE;
                memcpy(cipherBuffer.data(), s.deflated.data() + p, n);
                DecryptBuffer(cipherBuffer.data(), (uint32_t)n);
            }
    }});
    printf("  bare cipher MB/s of archive bytes: %s, %.1f ns a byte\n", Spread(cipher[0], "%.0f").c_str(),
           1e3 / Median(cipher[0]));
    return 0;
}
