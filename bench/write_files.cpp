/* The Wine floor of an extraction: what no extractor can avoid. It creates the files of a listing
   (relative path and size a line, made by bench/make_data.py) under DESTDIR and writes each one's
   size from a static buffer in the extractor's 28,672-byte pieces, with the file calls the
   extractor uses; given the archive, it also decodes every deflated entry of it with libdeflate
   (the whole stream into memory, the fastest decoder at hand), one before each file is written,
   so that the floor holds the decoding of the same streams. The archive is mapped into memory and
   read through, and libdeflate's output block (the largest entry's size) written through, before
   the clock starts: a decoder that streams through a window neither holds the whole archive nor
   touches a fresh page for each 4 KiB of output. The folders are made beforehand, as for the
   extractor with kept folders. Prints the time of the writing and decoding to stderr, and the
   time before the clock in a line "untimed setup SECONDS s", which the benchmark takes off the
   process's wall time. Win32 only; run under Wine by the benchmark.
     write_files LISTING DESTDIR [ARCHIVE] */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#ifdef TK_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include "bench/zip_streams.h"

namespace {
const unsigned pieceBytes = 28672;
char piece[pieceBytes];

struct Entry {
    std::string path;
    unsigned long size;
};
}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: write_files LISTING DESTDIR [ARCHIVE]\n");
        return 2;
    }
    FILE *f = fopen(argv[1], "r");
    if (!f) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<Entry> entries;
    char line[MAX_PATH + 32];
    while (fgets(line, sizeof line, f)) {
        char *space = strrchr(line, ' ');
        if (!space)
            continue;
        *space = '\0';
        entries.push_back({std::string(argv[2]) + "\\" + line, strtoul(space + 1, nullptr, 10)});
    }
    fclose(f);
    memset(piece, 'x', sizeof piece);

    /* The archive's part, before the clock. */
    LARGE_INTEGER frequency, start, t0, t1;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    std::vector<Stream> streams;
    unsigned char *decoded = nullptr;
    if (argc == 4) {
        /* Handles and views stay open until the process ends. */
        HANDLE file = CreateFileA(argv[3], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD size = file == INVALID_HANDLE_VALUE ? 0 : GetFileSize(file, nullptr);
        HANDLE mapping = size == 0 || size == INVALID_FILE_SIZE
                             ? nullptr
                             : CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        const unsigned char *zip =
            mapping ? (const unsigned char *)MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
        if (!zip) {
            fprintf(stderr, "cannot map %s\n", argv[3]);
            return 1;
        }
        streams = DeflatedEntries(zip, size);  /* none where every entry is stored */
        size_t largest = 0;
        for (const Stream &s : streams)
            largest = s.size > largest ? s.size : largest;
        decoded = (unsigned char *)VirtualAlloc(nullptr, largest + 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (!decoded) {
            fprintf(stderr, "no memory for %lu bytes\n", (unsigned long)largest);
            return 1;
        }
        memset(decoded, 0, largest + 1);
        volatile unsigned char sum = 0;
        for (DWORD i = 0; i < size; i += 4096)
            sum = (unsigned char)(sum + zip[i]);
    }
#ifdef TK_HAVE_LIBDEFLATE
    libdeflate_decompressor *decompressor = libdeflate_alloc_decompressor();
    if (!decompressor)
        return 1;
#else
    if (argc == 4) {
        /* A floor without the decoding would pass for one with it. */
        fprintf(stderr, "write_files is built without libdeflate: no decoding floor\n");
        return 1;
    }
#endif
    size_t nextStream = 0;
    double decoding = 0;

    QueryPerformanceCounter(&t0);
    for (size_t i = 0; i < entries.size() || nextStream < streams.size(); i++) {
#ifdef TK_HAVE_LIBDEFLATE
        if (nextStream < streams.size()) {
            LARGE_INTEGER d0, d1;
            QueryPerformanceCounter(&d0);
            LibdeflateStream(decompressor, streams[nextStream++], decoded);
            QueryPerformanceCounter(&d1);
            decoding += (double)(d1.QuadPart - d0.QuadPart) / frequency.QuadPart;
        }
#endif
        if (i >= entries.size())
            continue;
        const Entry &e = entries[i];
        HFILE h = _lcreat(e.path.c_str(), 0);
        if (h == HFILE_ERROR) {
            fprintf(stderr, "cannot create %s\n", e.path.c_str());
            return 1;
        }
        for (unsigned long done = 0; done < e.size;) {
            unsigned n = e.size - done < pieceBytes ? (unsigned)(e.size - done) : pieceBytes;
            if (_lwrite(h, piece, n) != n)
                return 1;
            done += n;
        }
        _lclose(h);
    }
    QueryPerformanceCounter(&t1);
    fprintf(stderr, "%u files in %.3f s; %u streams decoded by libdeflate in %.3f s of it\n",
            (unsigned)entries.size(), (double)(t1.QuadPart - t0.QuadPart) / frequency.QuadPart,
            (unsigned)nextStream, decoding);
    fprintf(stderr, "untimed setup %.6f s\n", (double)(t0.QuadPart - start.QuadPart) / frequency.QuadPart);
    return 0;
}
