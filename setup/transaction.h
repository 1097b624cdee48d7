// The installation as a transaction over the install folder: every change the run makes can be
// undone until the main program is renamed into place, and nothing is written through a link.
#ifndef TK_TRANSACTION_H
#define TK_TRANSACTION_H


// Enters the folder (installDir, its slash form folderSlash), creating it and its missing parents,
// and opens the transaction over it: the hidden folder HIDDEN_FOLDER_NAME with its record, and
// one listing of the names the folder holds. 0 when the folder cannot be entered or the hidden
// folder made; what was created is removed again. At most one transaction is open.
int OpenTransaction(const char *folder, const char *folderSlash);
bool TransactionOpen();
// The folder of the open transaction in slash form; empty when none is open.
const char *TransactionFolder();

// Moves a plain file of the folder aside into the hidden folder, to be brought back by an undo
// (a file the run replaces or deletes). 1 when it was moved or there was none; 0 when the name is
// not a plain file (left alone) or the move failed.
int SetAside(const char *path);

// While a transaction is open, every output file of the run (the engine's entries, the companion
// copy, the stub) is created through the engine's Win32 side (PlatformCreate, PlatformFinishOutput,
// PlatformDiscardOutput) with the transaction's hooks installed: the name is tested, a plain file
// there linked aside (moved aside where the volume has no links), the file created as new
// (CREATE_NEW), over anything else written in the hidden folder and put over the name, through its
// own handle before it is closed where the system can (SetFileInformationByHandle), else with
// MoveFileExA.

// The commit is the rename of the main program into place. BeginCommit writes and flushes the
// record's mark of it before the rename; FinishCommit, after the rename succeeded, deletes the
// files moved aside and closes the transaction: from then on nothing is undone.
void BeginCommit();
void FinishCommit();

// At the start of the acceptance of folderSlash: a record an interrupted run left in its hidden
// folder puts the folder back as it was before that run, or finishes the commit the record shows
// made, one trace line per name. The record is attacker input: a record that fails any check is
// ignored, left in place and traced. 0 when the hidden folder is not a plain folder of the folder
// (the folder is refused); else 1.
int RecoverInterruptedRun(const char *folderSlash);

// Puts the folder back as it was before the run: the files the run created deleted, those moved
// aside brought back, the folders it created removed. Nothing when no transaction is open. Names
// that cannot be restored are traced, and the record is kept for the next run.
void UndoTransaction();

#endif
