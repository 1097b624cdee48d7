// The checks of a medium: the builder's last check of the archive it wrote, and --check, which
// verifies a finished medium as SETUP.EXE will.
#ifndef TK_MEDIUM_CHECK_H
#define TK_MEDIUM_CHECK_H

#include <string>
#include <vector>

#include "tools/tkmedium/zip_writer.h"

// True when the engine tests the archive without a message, meets every entry, and each entry's
// CRC in the archive is the CRC of its product file as it is now; else false with the reason.
bool CheckArchive(const std::string &archive, const std::vector<ArchiveEntry> &entries, std::string &error);

// Every fault that SETUP.EXE would find in the medium folder by the rules that do not depend on
// the install folder, one line each; none when the setup would accept the medium.
std::vector<std::string> MediumFaults(const std::string &folder);

#endif
