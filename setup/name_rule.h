// The one test a name of the install folder passes before the run moves, deletes or writes over it.
#ifndef TK_NAME_RULE_H
#define TK_NAME_RULE_H

#include <windows.h>

// How a name stands: nothing there; a plain file of the folder, which may be moved or deleted by
// its name; anything else (a link to a file or a folder, a junction, a folder, a hard link, a file
// that cannot be opened), which must never be moved or deleted through its name: under Wine both
// act on what a link points to.
enum NameStanding { NAME_ABSENT, NAME_PLAIN, NAME_NOT_PLAIN };

// The standing of path, a name directly inside folderSlash (slash form). The name is opened
// without following a link; it is plain when it has neither the reparse-point nor the folder
// attribute, has one link, and its final path (where the system offers GetFinalPathNameByHandleA)
// lies directly inside the final path of the folder, opened the same way, compared without regard
// to case. Windows 95 to ME has no links: there a name is plain unless it is a folder.
NameStanding ExamineName(const char *folderSlash, const char *path);
// The same test, and a plain name's handle kept: when the name is plain (and the system is not 95
// to ME), *kept receives the handle the test opened it with (no access asked, no link followed),
// which the caller closes; otherwise INVALID_HANDLE_VALUE.
NameStanding ExamineNameKept(const char *folderSlash, const char *path, HANDLE *kept);

// The same test for a folder: NAME_PLAIN when path is a real folder directly inside folderSlash (no
// reparse point, final path inside the folder's).
NameStanding ExamineFolder(const char *folderSlash, const char *path);

// True when path and other are the two names of one file and it has no other: each passes the test
// above, in the folder its text names, but for its two links. This is how a file stands between the
// run's linking it into the hidden folder and the new file's move over its name; either name may
// then be deleted and the file stays under the other.
bool IsSecondName(const char *path, const char *other);

// Windows 95, 98 or ME (the high bit of GetVersion).
bool IsWindows9x();

#endif
