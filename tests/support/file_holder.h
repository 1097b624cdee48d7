// Holds a file open with exclusive sharing from another process until released.
#ifndef TK_FILE_HOLDER_H
#define TK_FILE_HOLDER_H

#include <windows.h>

#include <string>

class FileHolder {
public:
    // Starts holdfile.exe (beside the test executable) on the path and waits until it holds the file.
    explicit FileHolder(const std::string &path);
    ~FileHolder();
    FileHolder(const FileHolder &) = delete;
    FileHolder &operator=(const FileHolder &) = delete;
    bool Holding() const { return holding; }
    // Tells the helper to close the file and waits for it to end.
    void Release();

private:
    PROCESS_INFORMATION process = {};
    HANDLE releaseEvent = nullptr;
    bool holding = false;
};

#endif
