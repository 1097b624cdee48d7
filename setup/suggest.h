// Install-folder suggestion, the 16-bit probe and the long-name form of a path.
#ifndef TK_SUGGEST_H
#define TK_SUGGEST_H

// Fills setupState.suggestedDir with the folder to offer.
void SuggestInstallFolder();
// 1 when the Program Files folder was read into the buffer (at least 200 characters), 0 when not
// (the buffer is then unchanged).
int GetProgramFilesDir(char *buffer);
// The command of the product's archive association (the class registry, then win.ini
// "extensions"); empty when there is none.
void GetZipAssociation(char *buffer, int size);
// Writes the long-name form of source into result (at most limit characters, the terminator not
// counted) and returns its length; 0 when the expansion failed (result must then not be used).
int ExpandLongPath(const char *source, char *result, int limit);
// Replaces the path (a buffer of 260 characters) by its long-name form when the expansion succeeds.
char *ToLongPath(char *path);

#endif
