// The 16-bit version of the product in a folder: the suggestion and the acceptance both look for it.
#ifndef TK_OLD_COPY_H
#define TK_OLD_COPY_H

// 1 when the folder text is empty or the folder holds no "tarvik.exe", 0 when it holds one. The
// folder may end in a separator or not.
int HasNo16BitCopy(const char *folder);

#endif
