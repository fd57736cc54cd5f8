#pragma once
// What the packager should hear about an output that is otherwise sound:
// a launch command that would not start the file it seems to mean, and
// texts or names that stubs older than this release show wrongly.
#include <string>
#include <vector>

#include "options_block.h"
#include "zip_format.h"

namespace mksfx {

// Each warning is one line without the "mksfx: warning: " in front.
std::vector<std::string> PackingWarnings(const BlockSettings& block, bool blockWritten,
                                         const std::vector<ArchiveEntry>& entries);

}  // namespace mksfx
