/* failing_fs MOUNTPOINT SIZE FAILAFTER: a host FUSE file system for the Win32 tests, mounted where
   a test points it. It holds the seven companion files, read-only, each with the last-write time
   1,000,000,000 s after 1970: README.TXT of SIZE bytes, whose reads fail with EIO as soon as one
   reaches past byte FAILAFTER, as a damaged medium fails part-way; the others of 100 bytes. Byte i
   of every file is 'A' + i % 26. Reads pass straight through (direct I/O), as the program asks
   them. It ends when it is unmounted (fusermount3 -u), on SIGTERM, or by itself after 300 s. */
#define FUSE_USE_VERSION 31
#include <errno.h>
#include <fuse.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/product.h"

#define OTHER_SIZE 100
#define FILE_TIME 1000000000
#define LIFETIME_SECONDS 300

static off_t failingSize;
static off_t failAfter;

/* The index of the file that the path names, or -1. */
static int FileIndex(const char *path)
{
    if (path[0] != '/')
        return -1;
    for (int i = 0; i < COMPANION_COUNT; ++i)
        if (strcmp(path + 1, COMPANION_NAMES[i]) == 0)
            return i;
    return -1;
}

static int GetAttr(const char *path, struct stat *st, struct fuse_file_info *fi)
{
    (void)fi;
    memset(st, 0, sizeof *st);
    if (strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    int index = FileIndex(path);
    if (index < 0)
        return -ENOENT;
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = index == 0 ? failingSize : OTHER_SIZE;
    st->st_atim.tv_sec = st->st_mtim.tv_sec = st->st_ctim.tv_sec = FILE_TIME;
    return 0;
}

static int ReadDir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t offset,
                   struct fuse_file_info *fi, enum fuse_readdir_flags flags)
{
    (void)offset;
    (void)fi;
    (void)flags;
    if (strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buffer, ".", NULL, 0, 0);
    fill(buffer, "..", NULL, 0, 0);
    for (int i = 0; i < COMPANION_COUNT; ++i)
        fill(buffer, COMPANION_NAMES[i], NULL, 0, 0);
    return 0;
}

static int Open(const char *path, struct fuse_file_info *fi)
{
    if (FileIndex(path) < 0)
        return -ENOENT;
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EACCES;
    fi->direct_io = 1;
    return 0;
}

static int Read(const char *path, char *buffer, size_t size, off_t offset, struct fuse_file_info *fi)
{
    (void)fi;
    int index = FileIndex(path);
    if (index < 0)
        return -ENOENT;
    off_t fileSize = index == 0 ? failingSize : OTHER_SIZE;
    if (index == 0 && offset + (off_t)size > failAfter && offset < fileSize)
        return -EIO;
    if (offset >= fileSize)
        return 0;
    size_t count = (size_t)(fileSize - offset) < size ? (size_t)(fileSize - offset) : size;
    for (size_t i = 0; i < count; ++i)
        buffer[i] = (char)('A' + (offset + (off_t)i) % 26);
    return (int)count;
}

static void EndOfLife(int signal)
{
    (void)signal;
    kill(getpid(), SIGTERM);
}

int main(int argc, char **argv)
{
    if (argc != 4)
        return 64;
    failingSize = atol(argv[2]);
    failAfter = atol(argv[3]);
    static const struct fuse_operations operations = {
        .getattr = GetAttr,
        .open = Open,
        .read = Read,
        .readdir = ReadDir,
    };
    signal(SIGALRM, EndOfLife);
    alarm(LIFETIME_SECONDS);
    char *fuseArgs[] = {argv[0], "-f", "-s", argv[1], NULL};
    return fuse_main(4, fuseArgs, &operations, NULL);
}
