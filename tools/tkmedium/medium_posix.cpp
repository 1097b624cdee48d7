// The medium builder's calls of the system with POSIX: times to the nanosecond, names as bytes.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "tools/tkmedium/medium_platform.h"

// Implements the builder's file-system calls over stat, readdir, mkdtemp and rename. Calls that
// hand back a reason take it from errno through SystemError, so it must be fetched before another
// system call can change errno. Listing and time queries follow symbolic links, while the
// existence test and the removal act on the link itself. Write stamps are one signed count of
// nanoseconds since 1970, split again into seconds and nanoseconds when they are set.
std::string SystemError()
{
    return strerror(errno);
}

bool ListFolder(const std::string &folder, std::vector<FolderItem> &items, std::string &error)
{
    DIR *dir = opendir(folder.c_str());
    if (!dir) {
        error = SystemError();
        return false;
    }
    bool ok = true;
    while (struct dirent *entry = readdir(dir)) {
        if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, ".."))
            continue;
        FolderItem item;
        item.name = entry->d_name;
        struct stat info;
        // Links are not followed: a link is refused, not packed as the file it points to.
        if (lstat(JoinPath(folder, item.name).c_str(), &info) != 0) {
            error = item.name + ": " + SystemError();
            ok = false;
            break;
        }
        item.isFolder = S_ISDIR(info.st_mode);
        item.isRegularFile = S_ISREG(info.st_mode);
        item.isLink = S_ISLNK(info.st_mode);
        item.size = static_cast<uint64_t>(info.st_size);
        items.push_back(item);
    }
    closedir(dir);
    return ok;
}

bool IsFolder(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string PlainFileFault(const std::string &, const FolderItem &item)
{
    if (item.isLink)
        return "is a symbolic link: the archive would hold whatever it points to";
    if (!item.isRegularFile)
        return "is not a plain file (a FIFO, a socket or a device)";
    return "";
}

bool RunSignCommand(const std::string &command, const std::string &path, std::string &error)
{
    std::string script;
    for (size_t at = 0; at < command.size(); ++at) {
        if (command.compare(at, 2, "{}") == 0) {
            script += "\"$1\"";
            ++at;
        } else {
            script += command[at];
        }
    }
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child < 0) {
        error = "cannot start the signing command: " + SystemError();
        return false;
    }
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", script.c_str(), "sh", path.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            error = "cannot wait for the signing command: " + SystemError();
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    if (WIFEXITED(status))
        error = "the signing command exited with " + std::to_string(WEXITSTATUS(status));
    else
        error = "the signing command was ended by signal " + std::to_string(WTERMSIG(status));
    return false;
}

// lstat does not follow a link, so a dangling link counts as an existing path here although
// IsFolder says false for it.
bool PathExists(const std::string &path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool GetWriteStamp(const std::string &path, WriteStamp &stamp)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return false;
    // The cast widens the seconds before the multiplication, which would overflow where time_t has
    // 32 bits. For example, 2 s and 5 ns give 2000000005.
    stamp.value = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

int64_t FileTimeUnits(const WriteStamp &stamp)
{
    // Rounded down, to the unit that holds the time.
    return stamp.value >= 0 ? stamp.value / 100 : -((-stamp.value + 99) / 100);
}

bool SetWriteStamp(const std::string &path, const WriteStamp &stamp)
{
    struct timespec times[2];
    int64_t seconds = stamp.value / 1000000000, nanos = stamp.value % 1000000000;
    // Division truncates toward zero, so a time before 1970 leaves a negative remainder, which
    // utimensat rejects. A stamp of -1 gives 0 s and -1 ns, and becomes -1 s and 999999999 ns.
    if (nanos < 0) {
        nanos += 1000000000;
        --seconds;
    }
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(nanos);
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

void GetDosDateTime(const std::string &path, uint16_t &dosDate, uint16_t &dosTime)
{
    struct stat info;
    time_t when = stat(path.c_str(), &info) == 0 ? info.st_mtim.tv_sec : time(nullptr);
    struct tm local;
    localtime_r(&when, &local);
    // DOS dates run from 1980 to 2107; a time outside them is clamped to the nearest end.
    if (local.tm_year < 80) {
        dosDate = (0 << 9) | (1 << 5) | 1;
        dosTime = 0;
        return;
    }
    // The year field has seven bits and counts from 1980, so 207 - 80 = 127 is the last year that
    // fits. The seconds field counts in twos, so 29 means 58 seconds.
    if (local.tm_year > 207) {
        dosDate = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        dosTime = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        return;
    }
    // tm_year counts from 1900 and tm_mon from 0. 15 March 2024, 14:30:45 gives the date (44 << 9)
    // | (3 << 5) | 15 = 22639 and the time (14 << 11) | (30 << 5) | 22 = 29654; the odd second is
    // lost.
    dosDate = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    dosTime = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

bool StoredName(const std::string &name, std::string &stored, std::string &error)
{
    // Natively the code page the setup will meet is unknown: only ASCII names mean the same there.
    for (unsigned char c : name) {
        if (c >= 0x80) {
            error = "has characters outside ASCII, whose meaning in the setup's code page this build "
                    "cannot know (build the medium with the Windows tkmedium.exe)";
            return false;
        }
    }
    stored = name;
    return true;
}

bool SameFileName(const std::string &a, const std::string &b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool MakeFolderBeside(const std::string &path, std::string &made, std::string &error)
{
    std::string pattern = path;
    // With a trailing slash left on, the suffix would name a folder inside path instead of beside
    // it: "out/" becomes "out.partial-" and six characters. A lone "/" is kept.
    while (pattern.size() > 1 && pattern.back() == '/')
        pattern.pop_back();
    pattern += ".partial-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        error = SystemError();
        return false;
    }
    made = buffer.data();
    // mkdtemp makes the folder private; the medium gets the modes any new folder gets.
    mode_t mask = umask(0);
    // umask can be read only by setting it, so the old value is put back at once. With a mask of
    // 022 the folder gets mode 0755.
    umask(mask);
    chmod(made.c_str(), 0777 & ~mask);
    return true;
}

// Works as far as it can and reports nothing. rmdir removes only an empty folder, so one that
// still holds something stays.
void RemoveFlatFolder(const std::string &folder)
{
    std::vector<FolderItem> items;
    std::string ignored;
    ListFolder(folder, items, ignored);
    for (const FolderItem &item : items)
        unlink(JoinPath(folder, item.name).c_str());
    rmdir(folder.c_str());
}

bool RenameFolder(const std::string &from, const std::string &to, std::string &error)
{
    if (rename(from.c_str(), to.c_str()) == 0)
        return true;
    error = SystemError();
    return false;
}

std::string JoinPath(const std::string &folder, const std::string &name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}
