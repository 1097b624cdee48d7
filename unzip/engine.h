/* Routines shared between the engine's files: the run, the walker, entry output, decryption. */
#ifndef TK_UNZIP_ENGINE_H
#define TK_UNZIP_ENGINE_H

#include <stddef.h>
#include <stdint.h>

#include "res/string_ids.h"

/* extract_run.cpp */
void RunExtraction(void);
void OpenArchive(void);
[[noreturn]] void AbortRun(int code);
[[noreturn]] void FailRun(unsigned messageId, ...);
[[noreturn]] void FailRead(void);
void ShowUnzipError(const char *text);
/* Reads exactly count bytes from the archive, or FailRead. */
void ReadArchive(void *buffer, uint32_t count);
/* Seeks forward from the current position by an unsigned count; the result is not needed. */
void SkipArchive(uint32_t count);

/* walker.cpp */
void WalkArchive(void);
int ResyncSignature(void);
void ReadLocalEntry(void);
void SkipCentralRecord(void);
void ReadEndRecord(void);
void ReadName(uint16_t length);
int MatchSelection(void);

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
int NextByte(unsigned char *byte);
void FlushOutput(void);
void CheckWrite(int32_t written);
void SetOutputTime(void);
void ReportProgress(int force, uint32_t count);
void ShowEntryName(void);

/* decrypt.cpp */
/* Decrypts count bytes in place, advancing the keys. */
void DecryptBuffer(unsigned char *data, uint32_t count);
int CheckEncryptionHeader(void);

/* default_password.cpp */
/* The configured default password, or null when none is configured. */
const char *DefaultPassword(void);

#endif
