// The switches that may lead SETUP.EXE's command line, read before anything else the run does.
#ifndef TK_SWITCHES_H
#define TK_SWITCHES_H

#include "setup/setup_state.h"

//   /LOG=FILE   appends the run's trace to FILE; a relative name is taken from the folder current
//               when the program starts. FILE ends at the first space, or is quoted: /LOG="a b.log".
// Switch names are read in any case. The first word that is not a known switch ends them, and the
// rest of the line is read as without switches (ReadCommandLine's "-argv0" rule).
struct LeadingSwitches {
    char logFile[TK_PATH_CHARS];  // the absolute log path; empty without /LOG or when it does not fit
};

// Reads the leading switches of commandLine (null reads as empty) into switches and returns where
// the rest of the line begins.
const char *ReadLeadingSwitches(const char *commandLine, LeadingSwitches *switches);

#endif
