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
// Other installers' names are accepted: /SILENT and /VERYSILENT as /S, /DIR= as /D=, /HELP as /?;
// /SUPPRESSMSGBOXES and /NORESTART mean nothing more. A value ends at the first space, or is
// quoted: /LOG="a b.log"; an unquoted /D= with no word beginning with "/" or "-argv0" after it
// takes the rest of the line, trailing spaces cut. Switch names are read in any case. The first
// /LOG= outside quotes and before -argv0 is the log wherever it stands, so that a wrong line still
// has its log. Every word that begins with "/" is a switch; the first one that does not ends them,
// and the rest of the line is read as without switches (ReadCommandLine's "-argv0" rule).
struct LeadingSwitches {
    int silent;                      // /S
    int showUsage;                   // /?
    char installDir[TK_PATH_CHARS];  // /D's folder as given; empty without /D
    char logFile[TK_PATH_CHARS];     // the absolute log path; empty without /LOG, for NUL, or when it does not fit
    // Why the line is wrong, in words that say what to do (an unknown switch, a missing value, a
    // value that does not fit its buffer, text after the switches that a silent run refuses, such
    // as the rest of a folder cut at a space); empty when nothing is. Only a
    // silent run ends on it; an interactive one passes over what is wrong.
    char error[TK_PATH_CHARS];
};

// Reads the leading switches of commandLine (null reads as empty) into switches and returns where
// the rest of the line begins.
const char *ReadLeadingSwitches(const char *commandLine, LeadingSwitches *switches);

#endif
