// Whether two names lead to one file or one folder, however each is spelt.
#ifndef TK_SAME_OBJECT_H
#define TK_SAME_OBJECT_H

// True when both names are folders and are one folder: the same volume serial number and file index
// when both open (with FILE_FLAG_BACKUP_SEMANTICS; Windows 95 to ME open no folder), else the same
// full path in its long-name form, compared without regard to case. A folder that does not exist
// is no other's. Forward slashes, a trailing "." or "\.", "sub\..", a second drive letter mapped to
// the folder, a short name: each is the folder itself.
bool IsSameFolder(const char *nameA, const char *nameB);
// The same test on two names that are files (a hard link is the file it links to, a symbolic link
// the file it leads to).
bool IsSameFile(const char *nameA, const char *nameB);

// With false, no name is opened and every comparison goes by the full long paths, as on Windows 95
// to ME, which open no folder: tests stand in for those systems with it, which Wine cannot be.
void UseFileIdentity(bool use);

#endif
