#pragma once
// The SFX's command line: switches for unattended runs and for the folder.
//
//   /S            no dialog and no message box (runtime/messages.h: Unattended)
//   /X            extract only: the LaunchCommand is not started
//   /D=folder     the target folder: the rest of the line up to " -- " (or
//                 its end), quotes around it removed; comes last
//   -- arguments  the rest of the line, added to the command's parameters
//   /?            the usage in a message box
//
// Switches are case-insensitive. Anything else is an unknown switch.

// Texts point into the command line's own text, which lives for the run.
struct CommandLineRecord {
    bool ExtractOnly;
    bool UsageAsked;
    // The folder of /D= (UTF-8, 1 to MaxExtractFolderText UTF-16 units); null
    // when none was given.
    const char* Folder;
    // The text after "--", as written; null when there is none.
    const char* Arguments;
    // The first word that is not a switch ("/D=" for one without a usable
    // folder); null when the line is valid. The words after it are read all
    // the same, so that a /S among them keeps the run silent.
    const char* UnknownSwitch;
};
extern CommandLineRecord CommandLine;

// No switch given (and Unattended off).
void ResetCommandLine();

// The arguments of a whole command line (UTF-8): behind the program's name,
// which ends at its closing quote when it starts with one and otherwise at
// the first blank, as the C runtime takes it, and the blanks after it.
char* ArgumentsOf(char* commandLine);
// Takes the switches of `arguments` (UTF-8) into CommandLine and Unattended.
// The text is cut into the words the record points to, and must live as long.
void ParseArguments(char* arguments);
// The process's own command line (GetCommandLineW), parsed.
void ReadCommandLine();

// The switches, as /? shows them.
extern const char CommandLineUsage[];
