// What the setup can install: the rules a product folder, its file names and the companion folder
// must meet before a medium is built from them.
#ifndef TK_PRODUCT_RULES_H
#define TK_PRODUCT_RULES_H

#include <string>
#include <vector>

#include "common/product.h"
#include "tools/tkmedium/zip_writer.h"

// The reason a product file's name cannot be installed by the setup, or empty when it can.
std::string NameRefusal(const std::string &name);

// The reason the setup refuses an archive entry of this name (its last part) wherever it installs,
// or empty: a name that opens a device, or the name of the setup's record folder of a run.
std::string EntryNameFault(const std::string &name);

// Reads the product folder into archive entries (sorted by name); false with the reason.
bool ReadProduct(const std::string &folder, std::vector<ArchiveEntry> &entries, std::string &error);

// Finds each companion file in the folder (any case); false with the reason when one is missing
// or the folder holds anything else. sources[i] is the path of COMPANION_NAMES[i].
bool ReadCompanions(const std::string &folder, std::vector<std::string> &sources, std::string &error);

#endif
