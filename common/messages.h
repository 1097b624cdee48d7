// Messages from the string table: chained loading, and the one family of message boxes.
#ifndef TK_MESSAGES_H
#define TK_MESSAGES_H

#include <windows.h>

#include "res/string_ids.h"
#include "setup/trace.h"  // FORMATTED_BUFFER_CHARS

// A joined result holds at most this many characters.
const int MESSAGE_MAX_CHARS = 512;
// Each of the three result buffers.
const int MESSAGE_BUFFER_CHARS = 516;
// One fragment is loaded into a buffer of this size, so at most 513 characters are read.
const int FRAGMENT_BUFFER_CHARS = 514;
// ShowFormattedMessage loads its template with this limit, the terminator included (511 characters).
const int TEMPLATE_BUFFER_CHARS = 512;

// Names the module whose string table the messages come from and the caption of ShowFormattedMessage's
// boxes (kept by pointer; null gives the system's default caption). Called once, before any message.
void StartMessages(HINSTANCE module, const char *caption);

// The text of an id with its "!" fragments joined. The result stays valid for three more calls.
const char *LoadMessage(UINT id);
// The message boxes, each returning the answer. Two take an id and load its text:
// ShowFormattedMessage formats the id's one string (a "!" chain is not joined) with the values;
// ShowJoinedMessage joins the id's "!" chain (LoadMessage) and shows it unformatted. Both show
// under the caption given to StartMessages. Two take a text made by the caller: ShowMessageText
// the text of message id, ShowPlainText one of no id.
int ShowFormattedMessage(HWND owner, UINT id, UINT style, ...);
int ShowJoinedMessage(HWND owner, UINT id, UINT style);

// Every message box of the program is shown here, so that one place sees each box and its answer;
// both go to the trace ("Message box: TEXT", its id and buttons, "Message box icon: error" or
// "warning" for those icons, then "Message box answer: N"); the log is flushed before the box shows
// and after its answer.
// id is the string id of the text (0 for a text of no id). In a silent run (IsSilentRun) no box is
// shown: it is written to the trace with the answer taken, the one that changes nothing on the
// machine (No, Cancel, Abort; OK where it is the only button).
int ShowMessageText(HWND owner, UINT id, const char *text, const char *caption, UINT style);
// ShowMessageText for a text of no id.
int ShowPlainText(HWND owner, const char *text, const char *caption, UINT style);

// The text of the last box given to ShowMessageText; "" before any box.
const char *LastBoxText();

#endif
