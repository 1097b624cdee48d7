/* The cost of just writing an archive's files: reads a pack of names and contents (made by
   scripts/bench.sh) and creates each file in the destination folder with the same file calls
   the extractor uses, without any decoding. Win32 only; run under Wine by the benchmark.
     write_files PACK DESTDIR
   A pack is a sequence of records: 4-byte name length, 4-byte content length (little-endian),
   the name, the content. */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: write_files PACK DESTDIR\n");
        return 2;
    }
    FILE *f = fopen(argv[1], "rb");
    if (!f) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> pack;
    unsigned char buf[1 << 16];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        pack.insert(pack.end(), buf, buf + n);
    fclose(f);

    DWORD t0 = GetTickCount();
    size_t pos = 0, files = 0;
    char path[MAX_PATH + 64];
    while (pos + 8 <= pack.size()) {
        uint32_t nameLen, size;
        memcpy(&nameLen, &pack[pos], 4);
        memcpy(&size, &pack[pos + 4], 4);
        pos += 8;
        if (nameLen >= MAX_PATH || pos + nameLen + size > pack.size())
            return 1;
        snprintf(path, sizeof path, "%s\\%.*s", argv[2], (int)nameLen, (const char *)&pack[pos]);
        pos += nameLen;
        HFILE h = _lcreat(path, 0);
        if (h == HFILE_ERROR) {
            fprintf(stderr, "cannot create %s\n", path);
            return 1;
        }
        /* The extractor writes 28,672 bytes at a time. */
        for (uint32_t done = 0; done < size;) {
            uint32_t piece = size - done < 28672 ? size - done : 28672;
            if (_lwrite(h, (LPCCH)&pack[pos + done], piece) != piece)
                return 1;
            done += piece;
        }
        _lclose(h);
        pos += size;
        files++;
    }
    fprintf(stderr, "%zu files in %lu ms\n", files, (unsigned long)(GetTickCount() - t0));
    return 0;
}
