#pragma once
// The command line as UTF-8 text. On Windows, main's arguments come in the
// ANSI code page, which loses every character outside it: there the
// arguments are read anew in UTF-16, and the console is set to show the
// UTF-8 that the tool prints.
#include <string>
#include <vector>

namespace mksfx {

class Utf8CommandLine {
public:
    Utf8CommandLine(int argc, char** argv);
    int Count() const { return static_cast<int>(texts_.size()); }
    char** Values() { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;  // argv-style, ending in a null pointer
};

}  // namespace mksfx
