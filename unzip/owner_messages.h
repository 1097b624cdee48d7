/* The two messages the engine sends to its owner window (the progress dialog, tkunzip's hidden
   window). No Windows header: the engine's Win32 side and the programs include it beside their
   own. */
#ifndef TK_UNZIP_OWNER_MESSAGES_H
#define TK_UNZIP_OWNER_MESSAGES_H

/* lParam points to the name of the entry being written. */
const unsigned UM_SHOWNAME = 1302;
/* wParam is the work done in UNZIP_PROGRESS_STEP units (the meter's unit); replies nonzero to
   cancel. */
const unsigned UM_PROGRESS = 1304;

#endif
