// Install-folder suggestion.
#ifndef TK_SUGGEST_H
#define TK_SUGGEST_H

// Fills setupState.suggestedDir with the folder to offer.
void SuggestInstallFolder();
// 1 when the folder text is empty or holds no "tarvik.exe", 0 when it holds one.
int HasNo16BitCopy(const char *folder);

#endif
