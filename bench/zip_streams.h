/* The benchmark programs' view of a ZIP archive: its bytes in memory and its deflated entries,
   found through the central directory (no ZIP64, no archive comment beyond 64 KiB: what zip and
   zipfile make of the benchmark's data). Header only, shared by inflate_bench and write_files. */
#ifndef TK_BENCH_ZIP_STREAMS_H
#define TK_BENCH_ZIP_STREAMS_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "unzip/zip_format.h"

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

/* The deflated entries of the archive's image of n bytes at zip, in the central directory's
   order. */
inline std::vector<Stream> DeflatedEntries(const unsigned char *zip, size_t n)
{
    std::vector<Stream> streams;
    size_t end = n;
    for (size_t p = n >= ZIP_END_RECORD_SIZE ? n - ZIP_END_RECORD_SIZE : 0;
         p + ZIP_END_RECORD_SIZE <= n && n - p <= ZIP_MAX_COMMENT + ZIP_END_RECORD_SIZE; p--) {
        if (ZipGet32(zip + p) == ZIP_SIGNATURE_END) {
            end = p;
            break;
        }
        if (p == 0)
            break;
    }
    if (end == n)
        return streams;
    size_t entries = ZipGet16(zip + end + ZIP_END_ENTRIES);
    size_t q = ZipGet32(zip + end + ZIP_END_DIRECTORY_OFFSET);
    for (size_t i = 0; i < entries && q + ZIP_CENTRAL_HEADER_SIZE <= n && ZipGet32(zip + q) == ZIP_SIGNATURE_CENTRAL;
         i++) {
        const unsigned char *c = zip + q;
        size_t local = ZipGet32(c + ZIP_CENTRAL_LOCAL_OFFSET);
        if (ZipGet16(c + ZIP_CENTRAL_METHOD) == ZIP_METHOD_DEFLATED && local + ZIP_LOCAL_HEADER_SIZE <= n &&
            ZipGet32(zip + local) == ZIP_SIGNATURE_LOCAL) {
            size_t data = local + ZIP_LOCAL_HEADER_SIZE + ZipGet16(zip + local + ZIP_LOCAL_NAME_LENGTH) +
                          ZipGet16(zip + local + ZIP_LOCAL_EXTRA_LENGTH);
            Stream s = {zip + data, ZipGet32(c + ZIP_CENTRAL_COMPRESSED_SIZE), ZipGet32(c + ZIP_CENTRAL_SIZE),
                        ZipGet32(c + ZIP_CENTRAL_CRC)};
            if (data + s.deflatedSize <= n)
                streams.push_back(s);
        }
        q += ZIP_CENTRAL_HEADER_SIZE + ZipGet16(c + ZIP_CENTRAL_NAME_LENGTH) + ZipGet16(c + ZIP_CENTRAL_EXTRA_LENGTH) +
             ZipGet16(c + ZIP_CENTRAL_COMMENT_LENGTH);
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
