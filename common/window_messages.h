// Private window messages, with who sends them to whom. No Windows header: the engine's Win32 side
// and the tools include it beside their own.
#ifndef TK_WINDOW_MESSAGES_H
#define TK_WINDOW_MESSAGES_H

// Extractor -> progress dialog: UM_SHOWNAME with the entry's name, UM_PROGRESS with the work done
// in METER_UNIT_BYTES units (the progress dialog replies cancelRequested).
#include "unzip/owner_messages.h"

// Run sequence, companion copy and progress dialog -> meter: WM_USER (0x0400) + 0 .. 3.
const unsigned MM_SETRANGE = 0x0400 + 0;  // wParam: the range, in METER_UNIT_BYTES units
const unsigned MM_GETRANGE = 0x0400 + 1;  // replies the range
const unsigned MM_SETPOS = 0x0400 + 2;    // wParam: the position
const unsigned MM_GETPOS = 0x0400 + 3;    // replies the position

// Meter ranges and positions count units of this many bytes (10 KiB, so the range that WinMain
// sets is the archive's KiB / 10). The engine reports its progress in a unit of its own that must
// equal this one (unzip/unzip_state.h).
const unsigned METER_UNIT_BYTES = 10240;

#endif
