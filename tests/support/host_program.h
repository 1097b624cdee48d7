// Runs programs of the host (Linux) from a Win32 test under Wine, on Unix paths of Windows files.
#ifndef TK_HOST_PROGRAM_H
#define TK_HOST_PROGRAM_H

#include <string>

// The Unix path of the file or folder behind a Windows path, through Wine's own conversion; empty
// when there is none.
std::string UnixPath(const std::string &windowsPath);
// Starts a host program, given by its Windows path (drive Z: is the root) and its arguments. Wine
// gives no waitable handle nor exit status for it: callers wait for its effect.
bool StartHostProgram(const std::string &commandLine);

#endif
