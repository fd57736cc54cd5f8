#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace mksfx {

// Shows what the stub makes of FILE: its image with the resources mksfx
// writes (icon, title, version, execution level), the options block decoded
// with the stub's rules, then the entries its front-to-back walk meets; as
// text, or with `json` as one JSON object. Returns the warnings (also in the
// output). Throws InputError for a file that cannot be a self-extractor.
std::vector<std::string> ShowInfo(const std::string& path, std::ostream& out, bool json = false);

}  // namespace mksfx
