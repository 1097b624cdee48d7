// Runs programs of the host (Linux) from a Win32 test under Wine, on Unix paths of Windows files.
#ifndef TK_HOST_PROGRAM_H
#define TK_HOST_PROGRAM_H

#include <string>

// The Unix path of the file or folder behind a Windows path, through Wine's own conversion; empty
// when there is none.
std::string UnixPath(const std::string &windowsPath);
// The Windows path by which this prefix reaches a Unix file or folder (a drive path where a drive
// holds it, else \\?\unix\...); empty when Wine gives none.
std::string WindowsPathOf(const std::string &unixPath);
// The Windows name of a host program given by its Unix path: \\?\unix\PATH, which Wine starts
// without any drive onto the machine's root (the test prefix has none).
std::string HostProgramPath(const std::string &unixPath);
// Starts a host program, given by its Windows path (HostProgramPath, or a drive that holds it) and
// its arguments. Wine gives no waitable handle nor exit status for it: callers wait for its effect.
bool StartHostProgram(const std::string &commandLine);

// A symbolic link at link (a Windows path; its folder must exist) to target (an existing file or
// folder), made by the host's ln as a user of the machine would; false when it did not appear.
bool PlantLink(const std::string &target, const std::string &link);
// Removes such a link itself with the host's rm (a folder's removal through Win32 would go through
// a link to a folder into what it points to); false when it did not go.
bool RemoveLink(const std::string &link);

#endif
