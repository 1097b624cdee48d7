/* The benchmark programs' view of a ZIP archive: its bytes in memory and its deflated entries,
   found through the central directory (no ZIP64, no archive comment beyond 64 KiB: what zip and
   zipfile make of the benchmark's data). Header only, shared by inflate_bench and write_files. */
#ifndef TK_BENCH_ZIP_STREAMS_H
#define TK_BENCH_ZIP_STREAMS_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

typedef std::vector<unsigned char> Bytes;

/* One deflated entry of the archive: its data in the archive's image, and what the central
   directory says it decodes to. */
struct Stream {
    const unsigned char *deflated;
    size_t deflatedSize;
    size_t size;
    uint32_t crc;
};

/* The whole file, or nothing when it cannot be read. */
inline Bytes ReadWholeFile(const char *path)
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

inline uint32_t Get16(const unsigned char *p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
inline uint32_t Get32(const unsigned char *p) { return Get16(p) | Get16(p + 2) << 16; }

/* The deflated entries of the archive's image of n bytes at zip, in the central directory's
   order. */
inline std::vector<Stream> DeflatedEntries(const unsigned char *zip, size_t n)
{
    std::vector<Stream> streams;
    size_t end = n;
    for (size_t p = n >= 22 ? n - 22 : 0; p + 22 <= n && n - p < 65536 + 22; p--) {
        if (Get32(&zip[p]) == 0x06054B50u) {
            end = p;
            break;
        }
        if (p == 0)
            break;
    }
    if (end == n)
        return streams;
    size_t entries = Get16(&zip[end + 10]);
    size_t q = Get32(&zip[end + 16]);
    for (size_t i = 0; i < entries && q + 46 <= n && Get32(&zip[q]) == 0x02014B50u; i++) {
        const unsigned char *c = &zip[q];
        size_t local = Get32(c + 42);
        if (Get16(c + 10) == 8 && local + 30 <= n && Get32(&zip[local]) == 0x04034B50u) {
            size_t data = local + 30 + Get16(&zip[local + 26]) + Get16(&zip[local + 28]);
            Stream s = {zip + data, Get32(c + 20), Get32(c + 24), Get32(c + 16)};
            if (data + s.deflatedSize <= n)
                streams.push_back(s);
        }
        q += 46 + Get16(c + 28) + Get16(c + 30) + Get16(c + 32);
    }
    return streams;
}

inline std::vector<Stream> DeflatedEntries(const Bytes &zip) { return DeflatedEntries(zip.data(), zip.size()); }

#ifdef LIBDEFLATE_H
/* Decodes one stream with libdeflate into out (at least s.size bytes); exits on failure, so that
   no figure is printed for data that did not decode. */
inline void LibdeflateStream(libdeflate_decompressor *d, const Stream &s, unsigned char *out)
{
    size_t n = 0;
    if (libdeflate_deflate_decompress(d, s.deflated, s.deflatedSize, out, s.size, &n) != LIBDEFLATE_SUCCESS ||
        n != s.size) {
        fprintf(stderr, "libdeflate failed\n");
        exit(1);
    }
}
#endif

#endif
