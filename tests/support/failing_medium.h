// A medium whose README.TXT fails to read part-way: failing_fs (a host FUSE file system) mounted
// on a folder for the life of the object.
#ifndef TK_FAILING_MEDIUM_H
#define TK_FAILING_MEDIUM_H

#include <string>

class FailingMedium {
public:
    // Mounts the seven companion files under folder (an empty folder): README.TXT of size bytes,
    // whose reads fail once one reaches past byte failAfter; the others of 100 bytes. Byte i of
    // each is 'A' + i % 26; all carry the same last-write time.
    FailingMedium(const std::string &folder, unsigned size, unsigned failAfter);
    // Unmounts and waits until the files are gone.
    ~FailingMedium();
    FailingMedium(const FailingMedium &) = delete;
    FailingMedium &operator=(const FailingMedium &) = delete;
    bool Mounted() const { return mounted; }

private:
    std::string folder;
    std::string unixFolder;
    bool mounted = false;
};

#endif
