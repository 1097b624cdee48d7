/* The engine's one module-level record, shared by the run, the walker, entry output and decryption. */
#ifndef TK_UNZIP_STATE_H
#define TK_UNZIP_STATE_H

#include <stdint.h>

#include "unzip/unzip.h"

#define UNZIP_READ_SIZE 28672u      /* archive reads and output writes */
#define UNZIP_BUFFER_SIZE 28692u    /* input and output buffers: 20 bytes more than ever filled */
#define UNZIP_WINDOW_SIZE 32768u    /* Deflate sliding window */
#define UNZIP_WINDOW_BLOCK 32776u   /* its allocation: 8 bytes more than used */

struct UnzipState {
    UnzipOptions *options;
    int busy;
    int testOnly;
    /* ... the rest of the record is the walker's and the run's; see the engine sources ... */

    /* Reader of the current entry: bytes of inputBuffer not yet delivered, and the next one. */
    int32_t inCount;
    unsigned char *inPtr;
    /* The Deflate window; its first UNZIP_WINDOW_SIZE bytes are used. */
    unsigned char *slideWindow;
};

extern UnzipState unzipState;

/* Refills inputBuffer from the entry's remaining data (decrypting it when needed); sets inPtr to the
   buffer's start and inCount to the count, and returns it; 0 when the entry's data is used up. */
uint32_t FillInput(void);
/* Moves count bytes from the start of slideWindow to the output (CRC and write). */
void FlushWindow(uint32_t count);

#endif
