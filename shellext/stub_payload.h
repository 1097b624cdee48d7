// The stub DLL that SETUP.EXE carries: locating it, reading versions, writing it out.
#ifndef TK_STUB_PAYLOAD_H
#define TK_STUB_PAYLOAD_H

#include <windows.h>

// A version part above this is taken for a chance byte pattern when the payload is searched.
const DWORD STUB_LARGEST_VERSION_PART = 20;
// Size of the fixed file-information record that the payload is searched for.
const DWORD FIXED_FILE_INFO_BYTES = 52;

// Where the payload lies in the program image and its size; set by LoadStubResource.
extern const BYTE *stubData;
extern DWORD stubSize;

// Finds resource "TK_SHL" of type "TKSHLEXT" in setupState.instance; 1 when stubData and stubSize are set.
int LoadStubResource();
// Compares the installed stub at the path with the payload; when both file versions are equal,
// empties the path and sets setupState.stubCurrent.
void CompareStubVersion(char *stubPath);
// File version of a file through the version interface; 1 on success, else 0 with ms and ls 0.
int QueryFileVersion(const char *path, DWORD *ms, DWORD *ls);
// The first fixed file-information record in the bytes whose eight version parts are all at
// most largestPart; 1 when found (copied to record), else 0.
int FindFixedFileInfo(const BYTE *bytes, DWORD count, DWORD largestPart, VS_FIXEDFILEINFO *record);
// Writes the payload to installDirSlash + STUB_FILE_NAME with the setup program's time stamp.
int WriteStubFile();

#endif
