/* Deflate decoder (RFC 1951) for one entry: reads and writes through a record of its own, so that
   it needs nothing of the engine but that record. */
#ifndef TK_INFLATE_H
#define TK_INFLATE_H

#include <stdint.h>

/* The Deflate window: 32 KiB, the farthest a match may reach back (RFC 1951 section 2). */
const unsigned INFLATE_WINDOW_SIZE = 32768u;

/* The decoder's input and output. The owner sets every field before Inflate; the decoder moves
   inPtr and inCount as it takes bytes and calls fill when it needs more than inCount holds. */
struct InflateIo {
    const unsigned char *inPtr;  /* the next input byte */
    uint32_t inCount;            /* bytes at inPtr not yet taken */
    /* Makes more input available: sets inPtr and inCount and returns the count, 0 when the
       entry's data is used up (inCount 0 then). May leave the run (a read error, a cancel). */
    uint32_t (*fill)(InflateIo *io);
    /* At least INFLATE_WINDOW_SIZE bytes; the decoded data gathers at its start. */
    unsigned char *window;
    /* Moves the first count bytes of window to the output (at most INFLATE_WINDOW_SIZE). */
    void (*flush)(InflateIo *io, uint32_t count);
    void *owner;  /* the owner's own context, untouched by the decoder */
};

/* What Inflate returns. On every result but INFLATE_DONE what is not yet flushed from the window
   is dropped. */
enum InflateResult {
    INFLATE_DONE = 0,        /* the final block has been decoded */
    INFLATE_BAD_HEADER = 1,  /* an invalid block header: block type 3, a stored length that does not
                                match its complement, too many codes, a bad set of code lengths */
    INFLATE_BAD_DATA = 2,    /* invalid compressed data: an invalid code, a distance beyond the data
                                decoded so far, data that ends before the final block */
    INFLATE_NO_MEMORY = 3    /* memory for a code table ran out */
};

InflateResult Inflate(InflateIo *io);

/* After Inflate returned INFLATE_DONE: the whole bytes it took from the input into its bit buffer
   and did not use, which lie just before io->inPtr; the stream ended that many bytes before it. */
uint32_t InflateUnusedBytes(void);

/* Frees the code tables of a block left unfinished, as when the run is abandoned from inside the
   decoder's input or output; the run's clean-up calls it. Nothing to do after a finished block. */
void InflateFreeTables(void);

#endif
