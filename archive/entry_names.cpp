#include "archive/entry_names.h"

#include "archive/paths.h"
#include "runtime/wide_text.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }

// The component's base (before its first dot, trailing blanks dropped) is a
// device name: Windows opens the device whatever the folder or extension.
bool IsDeviceName(const char* component, String::size_type length) {
    String::size_type base = 0;
    while (base < length && component[base] != '.') ++base;
    while (base > 0 && component[base - 1] == ' ') --base;
    char upper[4];
    if (base == 3 || base == 4) {
        for (String::size_type i = 0; i < base; ++i) upper[i] = Upper(component[i]);
    } else {
        return false;
    }
    const bool numbered = base == 4 && upper[3] >= '0' && upper[3] <= '9';
    static const char Devices[] = "CONPRNAUXNULCOMLPT";
    for (int d = 0; d < 6; ++d) {
        const char* device = Devices + 3 * d;
        if (upper[0] == device[0] && upper[1] == device[1] && upper[2] == device[2] &&
            (d < 4 ? base == 3 : numbered))
            return true;
    }
    return false;
}

}  // namespace

bool IsSafeEntryName(const String& name) {
    const String::size_type length = name.size();
    // Characters as the platform counts them (UTF-16 units), not UTF-8 bytes.
    if (length == 0 || IsSeparator(name[0]) || WideText(name).length() > MaxPathText) return false;
    String::size_type componentStart = 0;
    for (String::size_type i = 0; i <= length; ++i) {
        const char c = i < length ? name[i] : '/';
        const unsigned char u = static_cast<unsigned char>(c);
        // Zero bytes and control characters, wildcards, a colon (drive or data
        // stream), and the characters Windows refuses in names.
        if (u < 0x20 || c == ':' || c == '*' || c == '?' || c == '<' || c == '>' || c == '"' || c == '|')
            return false;
        if (!IsSeparator(c)) continue;
        const String::size_type componentLength = i - componentStart;
        const char* component = name.data() + componentStart;
        componentStart = i + 1;
        // The trailing separator of a folder entry ends no component.
        if (componentLength == 0 && i >= length - 1) continue;
        // Windows drops a trailing dot or blank, so "x." would write "x"; ".."
        // leads outside. A "." component (as in bsdtar's "./name") stays where it is.
        if (componentLength == 1 && component[0] == '.') continue;
        if (componentLength > 0 && (component[componentLength - 1] == '.' || component[componentLength - 1] == ' '))
            return false;
        if (IsDeviceName(component, componentLength)) return false;
    }
    return true;
}
