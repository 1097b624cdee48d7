// Creating a folder together with its missing parents.
#ifndef TK_FOLDERS_H
#define TK_FOLDERS_H

// 0 when the folder was created, -1 when not (also when it exists already). The buffer must be
// writable: separators where the name was split come back as backslashes.
int MakeDirPath(char *name);
// Creates name, creating missing parents first, never splitting the name before limit.
int MakeDirRecursive(char *name, char *limit);

#endif
