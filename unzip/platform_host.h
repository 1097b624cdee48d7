/* The native build's platform side: what the engine would show or send is recorded here, and the
   replies it gets (a cancel) come from here. Tests and the native tkunzip read and set it. */
#ifndef TK_UNZIP_PLATFORM_HOST_H
#define TK_UNZIP_PLATFORM_HOST_H

#include <stdint.h>

#include "unzip/unzip.h"

const int HOST_TEXT_CHARS = 1024;

struct HostRecord {
    /* Error boxes: how many, the last text and its owner. */
    int boxes;
    char lastBox[HOST_TEXT_CHARS];
    UnzipWindow lastBoxOwner;
    /* UM_SHOWNAME: how many, the last name. */
    int names;
    char lastName[HOST_TEXT_CHARS];
    /* UM_PROGRESS: how many, the last position; and queue drains. */
    int progressReports;
    unsigned lastProgress;
    int pumps;
    /* Replies: to UM_PROGRESS and from the queue drain (nonzero: the user confirmed a cancel). */
    int progressReply;
    int pumpResult;
    /* Files the engine holds open now; read calls to files it opened for reading. */
    int openFiles;
    int reads;
    /* Optional observers, called after the event has been recorded. */
    void (*onBox)(const char *text);
    void (*onName)(const char *name);
    void (*onProgress)(unsigned units);
};

extern HostRecord hostRecord;

/* Clears the counts, texts and replies; keeps nothing of an earlier run. */
void ResetHostRecord(void);

/* The host build's message texts, from res/strings.inc. */
const char *LoadMessage(unsigned id);

#endif
