// The medium builder's last check: the archive read back by the setup's own engine in test mode,
// and every entry's CRC compared with the product file it came from.
#ifndef TK_MEDIUM_CHECK_H
#define TK_MEDIUM_CHECK_H

#include <string>
#include <vector>

#include "tools/tkmedium/zip_writer.h"

// True when the engine tests the archive without a message, meets every entry, and each entry's
// CRC in the archive is the CRC of its product file as it is now; else false with the reason.
bool CheckArchive(const std::string &archive, const std::vector<ArchiveEntry> &entries, std::string &error);

#endif
