// tkunzip's platform side: an owner window that answers the engine's messages, and message boxes
// caught and printed instead of shown.
#ifndef TK_TKUNZIP_FRONT_H
#define TK_TKUNZIP_FRONT_H

#include "unzip/unzip.h"

// Prints "message: TEXT" (line breaks as \n) and "name: NAME".
void PrintBox(const char *text);
void PrintName(const char *name);

// Sets up the recording and returns the owner window for the run.
UnzipWindow StartFront();
void StopFront();

#endif
