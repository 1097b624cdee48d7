// Hand-off: the main program under its final name, and its start with "/install".
#ifndef TK_HANDOFF_H
#define TK_HANDOFF_H

// 1 when the file stands under its final name; 0 after message MSG_CANNOT_OPEN_FOR_WRITING.
int RenameFromUnderscore(const char *folderSlash, const char *finalName);
// 1 when the main program was started; 0 after the box "Error running ...".
int LaunchMainProgram();

#endif
