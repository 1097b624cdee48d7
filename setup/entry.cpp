// SETUP.EXE: its WinMain lives in the program library, which the tests link as well.
