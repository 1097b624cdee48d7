// The rule that turns a folder chosen in the shell's browser into the install folder.
#ifndef TK_BROWSE_RULE_H
#define TK_BROWSE_RULE_H

#include <stddef.h>

// Appends "\Tarvik" (or "Tarvik" after a trailing separator) unless the last component of the
// path already begins with "tarvik" in any ASCII case. The path lives in a buffer of size
// characters; returns 1 when the result fits there (the path is then final), 0 when it would not
// (the path is left unchanged).
int AppendProductFolder(char *path, size_t size);

#endif
