#pragma once
// --config FILE: the settings of the long options in a file, for builds that
// keep them under version control. One setting a line:
//
//     # Demo Tools setup
//     description = Demo Tools 2.1
//     folder = ##
//     run = ##setup.exe|/S
//     no-file-list
//     version-info = FileVersion=2.1.0.7
//     icon = art/demo.ico
//     input = build/demo
//     output = out/demo-setup.exe
//
// A key is a long option without its dashes; `input` names the folder or
// ZIP to pack. A switch stands alone or takes yes/no (true/false, on/off,
// 1/0). Blanks around the key and the value are dropped; a value in double
// quotes keeps the blanks inside them. Lines that begin with # are comments
// (a # elsewhere is part of the value: "##" is the temporary folder). The
// paths of input, output, stub and icon are taken from the file's folder.
// The file is UTF-8; a byte order mark in front is skipped.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mksfx {

struct ConfigSettings {
    std::vector<std::string> arguments;  // as command-line arguments: "--key=value" or "--key"
    std::optional<std::string> input;
};

// Checks one setting as a command-line argument; throws a UsageError for
// one the command line would not take.
using SettingCheck = std::function<void(const std::string& argument)>;

// Throws a UsageError that names the file and line of a setting it does not
// take, and an InputError for a file that cannot be read.
ConfigSettings ReadConfig(const std::string& path, const SettingCheck& check);

// The command line with --config FILE taken out and the file's settings put
// in front of the other arguments, so that the command line wins: a later
// value replaces an earlier one. `arguments` excludes the program's name.
// The file's input counts only when the command line names none.
struct ExpandedArguments {
    std::vector<std::string> arguments;
    std::optional<std::string> input;  // from the file
};
ExpandedArguments ExpandConfig(const std::vector<std::string>& arguments, const SettingCheck& check);

}  // namespace mksfx
