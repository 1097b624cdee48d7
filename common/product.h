// The product's interface as the setup meets it: the main program's windows and files, the tray
// launcher, the File Manager, the medium's files, the run's hidden folder and the companion files.
// It includes no Windows header and holds no Windows type, so every subsystem, the tools, the
// engine's native build and the tests' host programs (it is C as well) may include it.
#ifndef TK_PRODUCT_H
#define TK_PRODUCT_H

// Top-level window classes of a running main program (any title): the current and the older one.
static const char MAIN_WINDOW_CLASS[] = "Tarvik2WClass";
static const char OLD_MAIN_WINDOW_CLASS[] = "TarvikWClass";

// The main program as the archive delivers it (the last name component of an entry, any case),
// under its final name in the install folder, and as the in-use list names it.
static const char MAIN_PROGRAM_STORED[] = "tarvik32.ex_";
static const char MAIN_PROGRAM_FILE[] = "TARVIK32.EXE";
static const char MAIN_PROGRAM_IN_USE[] = "tarvik32.exe";

// Files of an earlier installation in a folder: the 16-bit copy of the program, which the setup
// offers to delete, and the help file, locked when the folder is write-protected.
static const char OLD_PROGRAM_FILE[] = "tarvik.exe";
static const char HELP_FILE_NAME[] = "tarvik.hlp";

// The shell extension's DLLs in the install folder: the stub that SETUP.EXE carries and writes,
// and the worker that the product installs.
static const char STUB_FILE_NAME[] = "TKSHLSTB.DLL";
static const char WORKER_FILE_NAME[] = "tkshlex1.dll";
// The product's switch of its shell extension: the value under HKEY_CURRENT_USER's key, "0" for off.
static const char SHELL_EXTENSION_KEY[] = "Software\\Halvorn\\Tarvik\\fm";
static const char SHELL_EXTENSION_SWITCH[] = "shlExt";

// The medium's own files: the setup program and the archive beside it.
static const char SETUP_PROGRAM_NAME[] = "SETUP.EXE";
static const char ARCHIVE_FILE_NAME[] = "setup.tk";

// The run's hidden folder in the install folder, where a file the run replaces is moved aside;
// an archive entry of this name is a damaged medium.
static const char HIDDEN_FOLDER_NAME[] = "~TKSETUP.TMP";
// Within it a file moved aside lies in a numbered sub-folder (hexadecimal; at most four digits and
// the separator for the names of any real archive), and a new file waiting to be put over a name
// has a numbered temporary name of this many characters: the room a name there takes beyond its own.
static const int HIDDEN_SUBFOLDER_CHARS = 5;
static const int HIDDEN_TEMPORARY_NAME_CHARS = 12;

// The tray launcher: while it runs it holds the global atom and keeps its window's handle as
// decimal text in the value under HKEY_CURRENT_USER's key; the command (the wParam of a
// WM_COMMAND) closes it. The setup sends the command only to a window of the launcher's program.
static const char TRAY_LAUNCHER_ATOM[] = "Tarvik Traylet Active";
static const char TRAY_LAUNCHER_KEY[] = "Software\\Halvorn\\Tarvik\\Tarvik";
static const char TRAY_LAUNCHER_VALUE[] = "Traylet Window Handle";
static const char TRAY_LAUNCHER_PROGRAM[] = "tktraylt.exe";
static const unsigned TRAY_LAUNCHER_CLOSE_COMMAND = 3;

// The File Manager: its profile lists the product's extension DLL under the section's entry, its
// frame window has this class, and the message (FM_RELOAD_EXTENSIONS, WM_USER + 0x207) makes it
// load its extensions again from the profile.
static const char FILE_MANAGER_PROFILE[] = "winfile.ini";
static const char FILE_MANAGER_SECTION[] = "AddOns";
static const char FILE_MANAGER_ENTRY[] = "Tarvik";
static const char FILE_MANAGER_FRAME_CLASS[] = "WFS_Frame";
static const unsigned FILE_MANAGER_RELOAD_EXTENSIONS = 0x0400 + 0x207;

// The seven companion files beside SETUP.EXE, in the order the setup checks and copies them.
enum { COMPANION_COUNT = 7 };
static const char *const COMPANION_NAMES[COMPANION_COUNT] = {
    "README.TXT", "TARVIK.TXT", "LICENSE.TXT", "VENDOR.TXT", "WHATSNEW.TXT", "FILE_ID.DIZ", "ORDER.TXT",
};

#endif
