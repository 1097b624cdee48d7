// Private window messages, with who sends them to whom.
#ifndef TK_WINDOW_MESSAGES_H
#define TK_WINDOW_MESSAGES_H

// Extractor -> progress dialog: lParam points to the name of the entry being written.
#define UM_SHOWNAME 1302
// Extractor -> progress dialog: wParam is the work done in METER_UNIT_BYTES units; replies cancelRequested.
#define UM_PROGRESS 1304

// Run sequence, companion copy and progress dialog -> meter (WM_USER + 0 .. 3).
#define MM_SETRANGE 1024
#define MM_GETRANGE 1025
#define MM_SETPOS 1026
#define MM_GETPOS 1027

// Meter ranges and positions count units of this many bytes (10 KiB, so the range that WinMain
// sets is the archive's KiB / 10). The engine reports its progress in a unit of its own that must
// equal this one (unzip/unzip_state.h).
#define METER_UNIT_BYTES 10240

#endif
