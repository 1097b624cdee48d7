// Installation media for the run tests, laid out by the real tkmedium.exe beside the test executable.
#ifndef TK_MEDIUM_MAKER_H
#define TK_MEDIUM_MAKER_H

#include <string>

// Runs tkmedium.exe with the options (e.g. "-0") on the product and companion folders, laying out
// the medium in out (a folder that must not exist yet); the setup program is the built SETUP.EXE
// unless one is given. Returns its exit code; output receives what it printed on stdout and stderr.
int RunTkmedium(const std::string &options, const std::string &product, const std::string &companions,
                const std::string &out, std::string &output, const std::string &setupExe = "");

// Runs tkmedium.exe with the arguments as they stand; its exit code. output receives what it
// printed on stdout, and on stderr too unless errors is given for it.
int RunTkmediumWith(const std::string &arguments, std::string &output, std::string *errors = nullptr);

// Replaces every occurrence of from in the file by to (of the same length), or the first limit of
// them (in an archive laid out front to back, the first is the local header's); the count replaced.
int ReplaceInFile(const std::string &path, const std::string &from, const std::string &to, int limit = 0);

#endif
