/* Benchmark of the Deflate decoder and CRC-32 against zlib (and libdeflate where it is built),
   and of the bare traditional cipher, on real ZIP streams: every deflated entry of the archive
   named on the command line (made by Info-ZIP zip or Python's zipfile) is decoded by each decoder.
   The contenders run in alternating rounds (ours, then the others, the order turning each round),
   so that a burst of load on the machine falls on all of them; each figure is MB/s of decoded
   output (for the cipher: of deflated bytes) as the median over the rounds with its range, and
   each ratio the median and range of the per-round ratios. Built natively and for Win32 (run
   under Wine).
       inflate_bench [--decoder-only] [--only ours|zlib|libdeflate] LABEL ARCHIVE
   --decoder-only: no CRC-32 or cipher rows; --only: that decoder alone, seven times over, no
   figures printed (for a profiler's counts). */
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

#include "bench/zip_streams.h"
#include "unzip/cipher.h"
#include "unzip/crc32.h"
#include "unzip/inflate.h"
#include "unzip/unzip_state.h"  /* the engine's read and buffer sizes */

namespace {

/* The engine's reader and output, in memory: the entry's data handed out in reads of at most
   28,672 bytes straight from the archive's bytes, as the engine hands out its read buffer (the
   next record follows the entry's data there), and the output gathered in a buffer of that size
   the way the engine's output does (without CRC or writing). */
const unsigned char *source;
size_t sourceLeft;
unsigned char outputBuffer[UNZIP_BUFFER_SIZE];
uint32_t outCount;
size_t produced;
uint32_t checkCrc;      /* the CRC-32 register over the output, while checking is set */
bool checking;

uint32_t FillInput(InflateIo *io)
{
    uint32_t n = sourceLeft < UNZIP_READ_SIZE ? (uint32_t)sourceLeft : UNZIP_READ_SIZE;
    io->inPtr = source;
    io->inCount = n;
    source += n;
    sourceLeft -= n;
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
        if (checking)
            checkCrc = UpdateCrc(checkCrc, outputBuffer + outCount, n);
        w += n;
        count -= n;
        outCount += n;
        produced += n;
        if (outCount == UNZIP_READ_SIZE)
            outCount = 0;
    }
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

unsigned char *window;

size_t OursOnce(const std::vector<Stream> &streams)
{
    size_t total = 0;
    for (const Stream &s : streams) {
        source = s.deflated;
        sourceLeft = s.deflatedSize;
        InflateIo io = {};
        io.fill = FillInput;
        io.flush = FlushWindow;
        io.window = window;
        produced = 0;
        outCount = 0;
        checkCrc = 0xFFFFFFFFu;
        if (Inflate(&io) != INFLATE_DONE || produced != s.size || (checking && ~checkCrc != s.crc)) {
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
        const unsigned char *in = s.deflated;
        size_t left = s.deflatedSize;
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
        if (rc != Z_STREAM_END || z.total_out != s.size) {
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
        LibdeflateStream(d, s, out->data());
        total += s.size;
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
    int arg = 1;
    bool decoderOnly = false;
    const char *only = NULL;
    for (; arg < argc && argv[arg][0] == '-'; arg++) {
        if (!strcmp(argv[arg], "--decoder-only"))
            decoderOnly = true;
        else if (!strcmp(argv[arg], "--only") && arg + 1 < argc)
            only = argv[++arg];
        else
            break;
    }
    if (argc - arg != 2) {
        fprintf(stderr, "usage: inflate_bench [--decoder-only] [--only ours|zlib|libdeflate] LABEL ARCHIVE\n");
        return 2;
    }
    const char *label = argv[arg];
    Bytes zip = ReadWholeFile(argv[arg + 1]);
    std::vector<Stream> streams = DeflatedEntries(zip);
    if (streams.empty()) {
        fprintf(stderr, "%s: no deflated entries\n", argv[arg + 1]);
        return 1;
    }
    size_t bytes = 0, deflatedBytes = 0, largest = 0;
    for (const Stream &s : streams) {
        bytes += s.size;
        deflatedBytes += s.deflatedSize;
        if (s.size > largest)
            largest = s.size;
    }
    window = (unsigned char *)calloc(1, UNZIP_WINDOW_BLOCK);

    /* Once, outside the rounds: our output against the CRC-32 of the central directory. */
    checking = true;
    OursOnce(streams);
    checking = false;

    if (only) {
        /* One decoder alone, rounds times, for a profiler's counts (perf stat, perf record). */
        for (int round = 0; round < rounds; round++) {
            if (!strcmp(only, "zlib"))
                ZlibOnce(streams);
#ifdef TK_HAVE_LIBDEFLATE
            else if (!strcmp(only, "libdeflate")) {
                static Bytes whole(largest);
                LibdeflateOnce(streams, &whole);
            }
#endif
            else
                OursOnce(streams);
        }
        return 0;
    }

    printf("%-14s %s  %zu deflated entries, %.1f MB -> %.1f MB; %d alternating rounds\n", label,
           sizeof(void *) == 4 ? "32-bit" : "64-bit", streams.size(), bytes / 1e6, deflatedBytes / 1e6, rounds);
    std::vector<std::function<void()>> decoders = {[&] { OursOnce(streams); }, [&] { ZlibOnce(streams); }};
#ifdef TK_HAVE_LIBDEFLATE
    Bytes out(largest);
    decoders.push_back([&] { LibdeflateOnce(streams, &out); });
#endif
    std::vector<std::vector<double>> rates = Alternate(bytes, decoders);
    printf("  inflate MB/s: ours %s, zlib %s %s; ours/zlib %s", Spread(rates[0], "%.0f").c_str(), zlibVersion(),
           Spread(rates[1], "%.0f").c_str(), Spread(Ratios(rates[0], rates[1]), "%.2f").c_str());
#ifdef TK_HAVE_LIBDEFLATE
    /* Time against libdeflate's: its speed over ours. */
    printf("; libdeflate %s, time ours/libdeflate %s", Spread(rates[2], "%.0f").c_str(),
           Spread(Ratios(rates[2], rates[0]), "%.2f").c_str());
#endif
    printf("; %.2f us a stream\n", 1e6 * bytes / (Median(rates[0]) * 1e6) / (double)streams.size());
    if (decoderOnly)
        return 0;

    /* The decoded data, for the CRC-32 rows. */
    std::vector<Bytes> data;
    for (const Stream &s : streams) {
        Bytes d(s.size);
        size_t n = 0;
        z_stream z;
        memset(&z, 0, sizeof z);
        inflateInit2(&z, -15);
        z.next_in = const_cast<unsigned char *>(s.deflated);
        z.avail_in = (uInt)s.deflatedSize;
        z.next_out = d.data();
        z.avail_out = (uInt)d.size();
        inflate(&z, Z_FINISH);
        n = z.total_out;
        inflateEnd(&z);
        d.resize(n);
        data.push_back(std::move(d));
    }

    /* CRC-32 over the decoded data in the engine's 28,672-byte pieces. */
    uint32_t a = 0, b = 0, c = 0;
    std::vector<std::vector<double>> crc = Alternate(bytes, {
        [&] {
            for (const Bytes &d : data)
                for (size_t p = 0; p < d.size(); p += UNZIP_READ_SIZE) {
                    size_t n = d.size() - p < UNZIP_READ_SIZE ? d.size() - p : UNZIP_READ_SIZE;
                    a = UpdateCrc(a, d.data() + p, n);
                }
        },
        [&] {
            for (const Bytes &d : data)
                for (size_t p = 0; p < d.size(); p += UNZIP_READ_SIZE) {
                    size_t n = d.size() - p < UNZIP_READ_SIZE ? d.size() - p : UNZIP_READ_SIZE;
                    b = (uint32_t)crc32(b, d.data() + p, (uInt)n);
                }
        },
        [&] {
            for (const Bytes &d : data)
                for (unsigned char ch : d)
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
        CipherKeys keys;
        InitKeys(&keys, "benchpass");
        for (const Stream &s : streams)
            for (size_t p = 0; p < s.deflatedSize; p += UNZIP_READ_SIZE) {
                size_t n = s.deflatedSize - p < UNZIP_READ_SIZE ? s.deflatedSize - p : UNZIP_READ_SIZE;
                memcpy(cipherBuffer.data(), s.deflated + p, n);
                DecryptBuffer(&keys, cipherBuffer.data(), (uint32_t)n);
            }
    }});
    printf("  bare cipher MB/s of archive bytes: %s, %.1f ns a byte\n", Spread(cipher[0], "%.0f").c_str(),
           1e3 / Median(cipher[0]));
    return 0;
}
