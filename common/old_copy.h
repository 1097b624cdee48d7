// The 16-bit version of the product in a folder: the suggestion and the acceptance both look for it.
#ifndef TK_OLD_COPY_H
#define TK_OLD_COPY_H

// True when the folder text is empty or the folder holds no OLD_PROGRAM_FILE (common/product.h),
// false when it holds one. The folder may end in a separator or not.
bool HasNo16BitCopy(const char *folder);

#endif
