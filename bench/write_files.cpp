/* The Wine floor of an extraction: creates the files of a listing (relative path and size a line,
   made by bench/make_data.py) under DESTDIR and writes each one's size from a static buffer in
   the extractor's 28,672-byte pieces, with the file calls the extractor uses. Nothing is read or
   decoded; the folders are made beforehand, as for the extractor with kept folders. Prints the
   time of the writing alone to stderr. Win32 only; run under Wine by the benchmark.
     write_files LISTING DESTDIR */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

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
    if (argc != 3) {
        fprintf(stderr, "usage: write_files LISTING DESTDIR\n");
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

    LARGE_INTEGER frequency, t0, t1;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&t0);
    for (const Entry &e : entries) {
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
    fprintf(stderr, "%u files in %.3f s\n", (unsigned)entries.size(),
            (double)(t1.QuadPart - t0.QuadPart) / frequency.QuadPart);
    return 0;
}
