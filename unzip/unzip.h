/* The extraction engine's interface: the options record and its entry point. */
#ifndef TK_UNZIP_H
#define TK_UNZIP_H

#include <stddef.h>
#include <stdint.h>

/* Window handle of the owner, as the platform side understands it (HWND under Win32). */
typedef void *UnzipWindow;

/* Every name and path buffer of the engine, a selection node's name included: must equal Windows'
   MAX_PATH (260), the longest path the ANSI file calls take. */
const int UNZIP_PATH_CHARS = 260;

/* One name of the selection list, owned by the caller. */
struct SelectionNode {
    SelectionNode *next;
    char name[UNZIP_PATH_CHARS];  /* stored name, slashes between folders; compared ignoring case */
};

/* The run's result (options->result) after a shown failure and after a cancel. */
const int UNZIP_RESULT_FAILED = 2;
const int UNZIP_RESULT_CANCELLED = 99;

/* Options and result of one run, in this field order. */
struct UnzipOptions {
    uint16_t reportBadCrc;     /* exactly 1: a CRC mismatch is reported and fails the run */
    const char *archivePath;   /* the archive file */
    const char *destDir;       /* destination folder; null makes the run a test run */
    SelectionNode *selection;  /* entries to extract; null: every entry */
    int32_t keepPaths;         /* nonzero: keep the stored folder part below destDir */
    int32_t startOffset;       /* offset of the first record from the start of the file */
    UnzipWindow ownerWindow;   /* receives UM_SHOWNAME and UM_PROGRESS, owns the message boxes */
    int32_t result;            /* out: 2 after a shown failure, 99 after a cancel; caller sets 0 */
    int32_t skipEmpty;         /* nonzero: entries of uncompressed size 0 are passed over */
    int32_t hasPassword;       /* nonzero: password replaces the default password */
    const char *password;
    uint32_t messageId;        /* out: the message of the shown failure, 0 for one of no id; caller sets 0 */
};

/* Whether a name component (length bytes, no separator) opens a device of Windows instead of a
   file: CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, CONIN$ or CONOUT$ in any case, with any extension
   and any trailing dots or spaces. The engine refuses such entry names; the setup refuses such a
   log. */
int IsDeviceName(const char *component, size_t length);

/* The configured default password, or null when none is configured (default_password.cpp: a
   program links the build's, a test its own). */
const char *DefaultPassword(void);

/* Runs one extraction. Returns 0 when refused because a run is in progress, else 1;
   the run succeeded exactly when options->result is still 0. */
int ExtractArchive(UnzipOptions *options);

#endif
