// 64-bit positions in a stdio file in both builds: archives and product files may pass 2 GiB.
#ifndef TK_FILE_POSITIONS_H
#define TK_FILE_POSITIONS_H

#include <stdint.h>
#include <stdio.h>
#include <sys/types.h>

// Moves to the position from the start of the file; false when the system refuses.
inline bool SeekFile(FILE *file, uint64_t position)
{
#ifdef _WIN32
    return _fseeki64(file, static_cast<int64_t>(position), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
#endif
}

// The file's length (the position is left at its end), or -1.
inline int64_t FileLength(FILE *file)
{
#ifdef _WIN32
    return _fseeki64(file, 0, SEEK_END) == 0 ? _ftelli64(file) : -1;
#else
    return fseeko(file, 0, SEEK_END) == 0 ? static_cast<int64_t>(ftello(file)) : -1;
#endif
}

#endif
