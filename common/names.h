// Scanners over file names in the ANSI code page, stepping with CharNextA so that the trail byte
// of a double-byte character is never taken for a separator or for the byte sought.
#ifndef TK_NAMES_H
#define TK_NAMES_H

// Each scanner takes a pointer into a name and returns a pointer into the same name.
char *FindSeparator(const char *name);              // first separator, or the terminating zero
char *FindChar(const char *name, int byte);         // first character starting with byte, or the terminating zero
char *FindLastSeparator(const char *name);          // last separator, or null
char *FindLastChar(const char *name, int byte);     // last character starting with byte, or null
char *LastChar(const char *name);                   // start of the last character; the name itself when empty
bool IsAsciiLetter(int byte);                       // A-Z and a-z only
bool IsSlash(int byte);                             // backslash or forward slash

// A network folder: two equal separators, a server name, a separator and a share name ("\\srv\share",
// "//srv/share/x"); "\\", "\\srv" and "\\srv\" name no share.
bool IsNetworkFolder(const char *name);
// An absolute folder: a drive letter, a colon and a separator, or a network folder. "C:foo" (the
// current folder of drive C:) and "\foo" (the root of the current drive) are not absolute.
bool IsAbsoluteFolder(const char *name);

// Appends a backslash unless the last character is a separator; the buffer needs room for one more.
void EnsureTrailingSlash(char *name);

#endif
