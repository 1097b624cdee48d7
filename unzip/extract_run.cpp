/* The extraction run: entry point, buffers, opening the archive, the error model and clean-up. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "unzip/engine.h"
#include "unzip/inflate.h"
#include "unzip/platform.h"
#include "unzip/unzip_state.h"

UnzipState unzipState;

static void RunExtraction(void);
static void OpenArchive(void);

/* Copies archivePath into archiveName, with ".ZIP" when no dot appears anywhere in it.
   Returns 0 when the result does not fit. */
static int CopyArchiveName(const char *path)
{
    size_t length = strlen(path);
    int hasDot = 0;
    for (const char *p = path; *p; p = PlatformNextFolderChar(p))
        if (*p == '.')
            hasDot = 1;
    size_t needed = length + (hasDot ? 0 : 4);
    size_t copied = length < UNZIP_PATH_CHARS - 1 ? length : UNZIP_PATH_CHARS - 1;
    memcpy(unzipState.archiveName, path, copied);
    unzipState.archiveName[copied] = '\0';
    if (needed > UNZIP_PATH_CHARS - 1)
        return 0;
    if (!hasDot)
        memcpy(unzipState.archiveName + length, ".ZIP", 5);
    return 1;
}

int ExtractArchive(UnzipOptions *options)
{
    UnzipState &s = unzipState;
    if (s.busy)
        return 0;
    s.busy = 1;
    PlatformStartRun();
    s.archiveFile = PLATFORM_NO_FILE;
    s.outputFile = PLATFORM_NO_FILE;
    s.options = options;
    s.testOnly = options->destDir == NULL;
    s.readBuffer = NULL;
    s.inputBuffer = NULL;
    s.outputBuffer = NULL;
    s.slideWindow = NULL;
    s.passwordCopy = NULL;
    /* A password given to one run is not kept for the next: each run starts from the default. */
    s.currentPassword = DefaultPassword();
    memset(&s.localHeader, 0, sizeof s.localHeader);  /* no data descriptor before the first entry */
    int nameFits = CopyArchiveName(options->archivePath);
    s.progressTotal = 0;
    s.progressReported = 0;

    if (setjmp(s.abortPoint) == 0) {
        if (!nameFits) {
            /* A path longer than the name buffer is refused rather than opened under a cut name. */
            PlatformAnsiToOem(s.archiveName);
            FailRun(MSG_CANT_OPEN_INPUT, s.archiveName);
        }
        s.slideWindow = PlatformAllocWindow(UNZIP_WINDOW_BLOCK);
        if (s.slideWindow) {
            s.readBuffer = (unsigned char *)malloc(UNZIP_BUFFER_SIZE);
            s.inputBuffer = (unsigned char *)malloc(UNZIP_BUFFER_SIZE);
            s.outputBuffer = (unsigned char *)malloc(UNZIP_BUFFER_SIZE);
        }
        if (!s.slideWindow || !s.readBuffer || !s.inputBuffer || !s.outputBuffer)
            FailRun(MSG_NO_MEMORY);
        RunExtraction();
    } else {
        options->result = s.abortCode;
    }

    /* Clean-up: reached exactly once, after success or through AbortRun. */
    if (s.archiveFile != PLATFORM_NO_FILE) {
        PlatformClose(s.archiveFile);
        s.archiveFile = PLATFORM_NO_FILE;
    }
    if (s.outputFile != PLATFORM_NO_FILE) {
        /* The half-written entry goes; it was created under outputName. */
        PlatformClose(s.outputFile);
        s.outputFile = PLATFORM_NO_FILE;
        PlatformDiscardOutput(s.outputName);
    }
    InflateFreeTables();
    if (s.slideWindow) {
        PlatformFreeWindow(s.slideWindow);
        s.slideWindow = NULL;
    }
    free(s.readBuffer);
    s.readBuffer = NULL;
    free(s.inputBuffer);
    s.inputBuffer = NULL;
    free(s.outputBuffer);
    s.outputBuffer = NULL;
    if (s.passwordCopy) {
        memset(s.passwordCopy, 0, strlen(s.passwordCopy));
        free(s.passwordCopy);
        s.passwordCopy = NULL;
    }
    s.currentPassword = NULL;
    memset(&s.keys, 0, sizeof s.keys);
    s.options = NULL;
    s.busy = 0;
    return 1;
}

static void RunExtraction(void)
{
    UnzipState &s = unzipState;
    if (s.options->hasPassword) {
        size_t size = strlen(s.options->password) + 1;
        s.passwordCopy = (char *)malloc(size);
        if (!s.passwordCopy)
            FailRun(MSG_NO_MEMORY);
        memcpy(s.passwordCopy, s.options->password, size);
        s.currentPassword = s.passwordCopy;
    }
    OpenArchive();
    WalkArchive();
    PlatformClose(s.archiveFile);
    s.archiveFile = PLATFORM_NO_FILE;
}

static void OpenArchive(void)
{
    UnzipState &s = unzipState;
    s.archiveFile = PlatformOpenRead(s.archiveName);
    if (s.archiveFile == PLATFORM_NO_FILE) {
        PlatformAnsiToOem(s.archiveName);
        FailRun(MSG_CANT_OPEN_INPUT, s.archiveName);
    }
    /* A bad offset shows up as a failed read or an invalid header in the walk. */
    PlatformSeekStart(s.archiveFile, s.options->startOffset);
    ResetArchiveInput();
}

void AbortRun(int code)
{
    unzipState.abortCode = code;
    longjmp(unzipState.abortPoint, 1);
}

void FailRun(unsigned messageId, ...)
{
    UnzipState &s = unzipState;
    va_list args;
    va_start(args, messageId);
    /* A message longer than messageText is cut at its end. */
    vsnprintf(s.messageText, sizeof s.messageText, PlatformLoadMessage(messageId), args);
    va_end(args);
    ShowUnzipError(messageId, s.messageText);
    AbortRun(UNZIP_RESULT_FAILED);
}

void FailRead(void)
{
    FailRun(MSG_READ_ERROR, unzipState.options->archivePath);
}

void ShowUnzipError(unsigned messageId, const char *text)
{
    unzipState.options->messageId = messageId;
    PlatformShowError(unzipState.options->ownerWindow, messageId, text);
}
