// holdfile PATH NAME [load]: opens PATH with no sharing (or, with "load", loads it as a DLL, as the
// shell holds an extension), sets the event NAME_ready, and keeps it until the event NAME_release
// is set (or 60 s pass). Lets tests hold a file from another process.
#include <windows.h>

#include <stdio.h>
#include <string>

int main(int argc, char **argv)
{
    bool load = argc == 4 && std::string(argv[3]) == "load";
    if (argc != 3 && !load) {
        fprintf(stderr, "usage: holdfile PATH EVENTNAME [load]\n");
        return 64;
    }
    std::string base = argv[2];
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, (base + "_ready").c_str());
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, (base + "_release").c_str());
    if (load) {
        HMODULE library = LoadLibraryA(argv[1]);
        if (!library) {
            fprintf(stderr, "holdfile: cannot load %s (%lu)\n", argv[1], GetLastError());
            return 1;
        }
        SetEvent(ready);
        WaitForSingleObject(release, 60000);
        FreeLibrary(library);
    } else {
        HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            fprintf(stderr, "holdfile: cannot open %s (%lu)\n", argv[1], GetLastError());
            return 1;
        }
        SetEvent(ready);
        WaitForSingleObject(release, 60000);
        CloseHandle(file);
    }
    CloseHandle(release);
    CloseHandle(ready);
    return 0;
}
