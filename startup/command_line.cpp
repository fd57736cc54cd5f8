// The SFX's command line.
#include "startup/command_line.h"

#include "archive/driver.h"
#include "platform/platform.h"
#include "runtime/messages.h"
#include "runtime/wide_text.h"

CommandLineRecord CommandLine;

const char CommandLineUsage[] =
    "/S\tsilent\n"
    "/D=dir\ttarget (last)\n"
    "/X\textract only\n"
    "-- args\tto the program";

void ResetCommandLine() {
    Unattended = false;
    CommandLine = CommandLineRecord();
}

namespace {

// Blanks are the control characters and the space, as the C runtime takes them.
bool IsBlank(char c) { return static_cast<unsigned char>(c - 1) < ' '; }

char* SkipBlanks(char* p) {
    while (IsBlank(*p)) ++p;
    return p;
}

// "--" as a word of its own: what the arguments follow.
bool IsArgumentsMark(const char* p) { return p[0] == '-' && p[1] == '-' && (p[2] == '\0' || IsBlank(p[2])); }

}  // namespace

char* ArgumentsOf(char* p) {
    if (*p == '"') {
        while (*++p != '\0' && *p != '"') {
        }
        if (*p == '"') ++p;
    } else {
        while (*p != '\0' && !IsBlank(*p)) ++p;
    }
    return SkipBlanks(p);
}

void ParseArguments(char* p) {
    ResetCommandLine();
    for (;;) {
        p = SkipBlanks(p);
        if (*p == '\0') return;
        if (IsArgumentsMark(p)) {
            CommandLine.Arguments = SkipBlanks(p + 2);
            return;
        }
        char* const word = p;
        if (p[0] == '/' && (p[1] | 0x20) == 'd' && p[2] == '=') {
            // The folder takes the rest of the line up to " -- ": blanks need
            // no quotes. Its trailing blanks and the quotes around it go.
            char* from = p + 3;
            while (*p != '\0' && !(IsBlank(*p) && IsArgumentsMark(p + 1))) ++p;
            if (*p != '\0') CommandLine.Arguments = SkipBlanks(p + 3);
            while (p > from && IsBlank(p[-1])) --p;
            if (*from == '"') {
                ++from;
                if (p > from && p[-1] == '"') --p;
            }
            *p = '\0';
            // No more than the folder field takes (counted as it counts).
            if (*from != '\0' && WideText(from).length() <= MaxExtractFolderText) CommandLine.Folder = from;
            else if (CommandLine.UnknownSwitch == nullptr) CommandLine.UnknownSwitch = "/D=";
            return;
        }
        while (*p != '\0' && !IsBlank(*p)) ++p;
        const char letter = p - word == 2 && word[0] == '/' ? static_cast<char>(word[1] | 0x20) : '\0';
        if (*p != '\0') *p++ = '\0';
        if (letter == 's') Unattended = true;
        else if (letter == 'x') CommandLine.ExtractOnly = true;
        else if (letter == '?') CommandLine.UsageAsked = true;
        else if (CommandLine.UnknownSwitch == nullptr) CommandLine.UnknownSwitch = word;
    }
}

namespace {

// The command line as UTF-8, for the run: the record points into it. The
// platform takes at most 32767 units, each at most three bytes here.
char CommandLineText[3 * 32768];

}  // namespace

void ReadCommandLine() {
    TextFromWide(GetCommandLineW(), CommandLineText, sizeof CommandLineText);
    ParseArguments(ArgumentsOf(CommandLineText));
}
