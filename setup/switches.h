// The switches that may lead SETUP.EXE's command line, read before anything else the run does.
#ifndef TK_SWITCHES_H
#define TK_SWITCHES_H

#include "setup/setup_state.h"

//   /S          silent: no window and no message box; the exit code tells how the run ended
//   /D=FOLDER   the folder to install into instead of the suggestion
//   /LOG=FILE   appends the run's trace to FILE; a relative name is taken from the folder current
//               when the program starts; NUL (any device name of NUL) means no log, and every
//               other device name is a log that cannot be opened (OpenTraceLog)
//   /?          shows the switches and ends
// A value ends at the first space, or is quoted: /LOG="a b.log". Switch names are read in any
// case. Every word that begins with "/" is a switch; the first one that does not ends them, and
// the rest of the line is read as without switches (ReadCommandLine's "-argv0" rule).
struct LeadingSwitches {
    int silent;                      // /S
    int showUsage;                   // /?
    char installDir[TK_PATH_CHARS];  // /D's folder as given; empty without /D
    char logFile[TK_PATH_CHARS];     // the absolute log path; empty without /LOG, for NUL, or when it does not fit
    // Why the line is wrong (an unknown switch, a missing value, a value that does not fit its
    // buffer, text after the switches that a silent run refuses); empty when nothing is. Only a
    // silent run ends on it; an interactive one passes over what is wrong.
    char error[TK_PATH_CHARS];
};

// Reads the leading switches of commandLine (null reads as empty) into switches and returns where
// the rest of the line begins.
const char *ReadLeadingSwitches(const char *commandLine, LeadingSwitches *switches);

#endif
