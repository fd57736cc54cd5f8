/*
 * Turns a --config file into command-line arguments and splices them into the real command line.
 * ReadConfig parses one setting a line and passes each resulting argument through the caller's
 * SettingCheck, so a refused setting is reported with its file and line. ExpandConfig takes
 * --config out of the arguments, calls ReadConfig once and puts the file's arguments first, so
 * that command-line values come later and win.
 */
#include "config.h"

#include <algorithm>
#include <filesystem>

#include "errors.h"
#include "input_file.h"
#include "text.h"

namespace mksfx {

namespace {

// Actions of their own, not settings of a self-extractor.
const char* const NotSettings[] = {"config", "info", "json", "help", "version"};
// Settings whose values are paths on the packer's machine.
const char* const PathKeys[] = {"input", "output", "stub", "icon"};

// Drops blanks, tabs and carriage returns at both ends, so CRLF lines read like LF lines. A line
// of only these becomes empty.
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool IsOneOf(const std::string& key, const char* const* begin, const char* const* end) {
    return std::find_if(begin, end, [&](const char* name) { return key == name; }) != end;
}

}  // namespace

ConfigSettings ReadConfig(const std::string& path, const SettingCheck& check) {
    const std::filesystem::path file = PathFromUtf8(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) throw InputError("the configuration file " + path + " is not there");
    InputFile in(file);
    // The 1 MiB cap (1u << 20) lets the whole file be read at once and keeps the size_t cast below
    // lossless.
    if (in.Size() > (1u << 20)) throw InputError("the configuration file " + path + " is larger than 1 MiB");
    const std::vector<std::uint8_t> bytes = in.ReadAt(0, static_cast<std::size_t>(in.Size()));
    std::string text(bytes.begin(), bytes.end());
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    if (!IsUtf8(text)) throw UsageError(path + ": the configuration file is not UTF-8");
    const std::filesystem::path folder = file.parent_path();

    ConfigSettings settings;
    std::size_t number = 0;
    for (std::size_t at = 0; at < text.size();) {
        // A last line without a newline ends at text.size(). `at` then moves past the end and the
        // loop stops.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = Trimmed(text.substr(at, end - at));
        at = end + 1;
        ++number;
        if (line.empty() || line[0] == '#') continue;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        const std::size_t equals = line.find('=');
        const std::string key = Trimmed(line.substr(0, equals));
        // Without an equals sign the whole line is the key. So text with an inner blank, or a key
        // written with its dashes, is refused here.
        if (key.empty() || key[0] == '-' || key.find_first_of(" \t") != std::string::npos)
            throw UsageError(where + "expected \"key = value\" or a switch alone, not \"" + Shown(line) + "\"");
        if (IsOneOf(key, std::begin(NotSettings), std::end(NotSettings)))
            throw UsageError(where + key + " is not a setting a configuration file holds");
        // Any UsageError from the check gains the file-and-line prefix, e.g. "setup.cfg:4: ".
        auto add = [&](const std::string& argument) {
            try {
                check(argument);
            } catch (const UsageError& problem) {
                throw UsageError(where + problem.what());
            }
            settings.arguments.push_back(argument);
        };
        if (equals == std::string::npos) {
            // input is not an option, so it cannot stand alone as a switch.
            if (key == "input") throw UsageError(where + "input needs a value");
            add("--" + key);
            continue;
        }
        std::string value = Trimmed(line.substr(equals + 1));
        // Quotes are removed only as a pair at both ends; a lone quote stays as written.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (IsOneOf(key, std::begin(PathKeys), std::end(PathKeys)) && !value.empty()) {
            const std::filesystem::path given = PathFromUtf8(value);
            // A relative path is joined to the configuration file's folder and normalised. For
            // example, art/demo.ico in conf/setup.cfg becomes conf/art/demo.ico.
            if (given.is_relative()) value = (folder / given).lexically_normal().u8string();
        }
        // input bypasses the check, and a later input line replaces an earlier one.
        if (key == "input") settings.input = value;
        else add("--" + key + "=" + value);
    }
    return settings;
}

ExpandedArguments ExpandConfig(const std::vector<std::string>& arguments, const SettingCheck& check) {
    ExpandedArguments expanded;
    std::optional<std::string> config;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // After "--" a "--config" argument is an operand and passes through unchanged.
        if (!optionsEnded && (arg == "--config" || arg.rfind("--config=", 0) == 0)) {
            if (config) throw UsageError("--config is given twice");
            // A size above 8 means the "--config=" form, whose value starts at index 9.
            // "--config=" alone gives an empty path.
            if (arg.size() > 8) {
                config = arg.substr(9);
            } else {
                if (i + 1 >= arguments.size()) throw UsageError("--config needs a value");
                config = arguments[++i];
            }
            continue;
        }
        if (arg == "--") optionsEnded = true;
        expanded.arguments.push_back(arg);
    }
    if (!config) return expanded;
    const ConfigSettings settings = ReadConfig(*config, check);
    expanded.arguments.insert(expanded.arguments.begin(), settings.arguments.begin(), settings.arguments.end());
    expanded.input = settings.input;
    return expanded;
}

}  // namespace mksfx
