/* Deflate decoder (RFC 1951) for one entry: reads through FillInput/inPtr/inCount and writes
   through slideWindow/FlushWindow (unzip_state.h). */
#ifndef TK_INFLATE_H
#define TK_INFLATE_H

#include <stdint.h>

/* 0 when the final block has been decoded; 1 or 2 on invalid data (what is not yet flushed from the
   window is dropped); 3 when memory for a code table runs out. */
int Inflate(void);

/* After Inflate returned 0: the whole bytes it took from the input into its bit buffer and did not
   use, which lie just before unzipState.inPtr; the stream ended that many bytes before it. */
uint32_t InflateUnusedBytes(void);

/* Frees the code tables of a block left unfinished, as when the run is abandoned from inside the
   decoder's input or output; the run's clean-up calls it. Nothing to do after a finished block. */
void InflateFreeTables(void);

#endif
