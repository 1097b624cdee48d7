// Holds a file open with exclusive sharing from another process until released.
#ifndef TK_FILE_HOLDER_H
#define TK_FILE_HOLDER_H

#include <windows.h>

#include <memory>
#include <string>

class FileHolder {
public:
    // Starts holdfile.exe (beside the test executable) on the path and waits until it holds the file.
    // Another copy of holdfile.exe may be named as the program, so that a program of a given name
    // runs from a given folder meanwhile.
    explicit FileHolder(const std::string &path, const std::string &program = "");
    // Loads the DLL in the helper process instead, as the shell holds an extension it has loaded:
    // the file can be read but not opened for writing.
    static std::unique_ptr<FileHolder> LoadedLibrary(const std::string &path);
    ~FileHolder();
    FileHolder(const FileHolder &) = delete;
    FileHolder &operator=(const FileHolder &) = delete;
    bool Holding() const { return holding; }
    // Tells the helper to close the file and waits for it to end.
    void Release();

private:
    FileHolder(const std::string &path, const std::string &program, bool load);
    void Start(const std::string &path, const std::string &program, bool load);
    PROCESS_INFORMATION process = {};
    HANDLE releaseEvent = nullptr;
    bool holding = false;
};

#endif
