// How a run ends: a step that can end the run returns int 1 to go on or 0 to stop, and on 0 fills
// the RunEnd passed to it. setup/exit_codes.cpp alone turns an end into an exit code.
#ifndef TK_RUN_END_H
#define TK_RUN_END_H

enum RunEndKind {
    RUN_INSTALLED,         // installed, the main program started
    RUN_BAD_COMMAND_LINE,  // a switch is wrong
    RUN_LOG_NOT_OPENED,    // the log of /LOG= cannot be opened
    RUN_ANOTHER_SETUP,     // another setup is running
    RUN_REFUSED_SYSTEM,    // the system is refused
    RUN_NO_RIGHTS,         // the user's rights are refused
    RUN_IN_USE,            // the product, its shell extension or a product file is in use
    RUN_FOLDER_REFUSED,    // the install folder is refused
    RUN_MEDIUM_DAMAGED,    // the medium is incomplete or damaged
    RUN_DISK_FULL,         // the disk is full or a write failed
    RUN_USER_ANSWER,       // the user's answer stopped the run (Cancel, No)
    RUN_FATAL,             // a failure of no other kind
    RUN_NOT_STARTED        // installed, but the main program did not start
};

struct RunEnd {
    unsigned messageId;  // the message the run showed (or logged) for its end, 0 for none
    RunEndKind kind;
};

#endif
