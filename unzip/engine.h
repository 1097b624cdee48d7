/* Routines shared between the engine's files: the run, the walker, entry output, decryption. */
#ifndef TK_UNZIP_ENGINE_H
#define TK_UNZIP_ENGINE_H

#include <stddef.h>
#include <stdint.h>

#include "res/string_ids.h"

/* extract_run.cpp */
[[noreturn]] void AbortRun(int code);
[[noreturn]] void FailRun(unsigned messageId, ...);
[[noreturn]] void FailRead(void);
/* Shows the failure's text and records its message id (0 for none) as the run's messageId. */
void ShowUnzipError(unsigned messageId, const char *text);

/* archive_input.cpp: the archive's one read buffer (readBuffer, readPtr, readCount in unzipState) */
/* Empties the buffer: the next byte is the file's current position. */
void ResetArchiveInput(void);
/* Reads exactly count bytes from the archive, or FailRead. */
void ReadArchive(void *buffer, uint32_t count);
/* Passes over count bytes (an unsigned count: always forward); past the end of the file the next
   read fails. */
void SkipArchive(uint32_t count);
/* Steps the read position back by count bytes; 0 when the file cannot go back that far. */
int BackArchive(uint32_t count);
/* Makes count bytes (at most UNZIP_READ_SIZE) lie at readPtr; returns count, or fewer at the end
   of the file or on a read error. */
uint32_t PeekArchive(uint32_t count);
/* When the buffer is empty, reads the next piece. Returns readCount: 0 at the end of the file,
   -1 on a read error. */
int32_t MoreArchive(void);

/* walker.cpp */
void WalkArchive(void);

/* output_path.cpp */
/* Whether the last character of a stored name of length bytes is a slash or a backslash. */
int EndsInSeparator(const char *name, size_t length);
void BuildOutputPath(void);
/* Fails the run for a stored name longer than entryName holds. */
[[noreturn]] void RefuseLongName(void);
const char *LastComponent(const char *name);
void CreateOutputFile(void);

/* entry_output.cpp */
void ExtractEntry(void);
/* Counts count archive bytes read; every UNZIP_PROGRESS_STEP of them (or at once when force is
   set) reports the position to the owner and drains the queue; AbortRun(UNZIP_RESULT_CANCELLED) on a cancel. */
void ReportProgress(int force, uint32_t count);

/* decrypt.cpp */
/* Reads the entry's encryption header and checks it under the password in force, leaving the keys
   (unzipState.keys) ready for the entry's data; 0 without a password or when the check fails. */
int CheckEncryptionHeader(void);

#endif
