// Starting the LaunchCommand after a successful extraction.
#include "startup/launch.h"

#include "archive/driver.h"
#include "archive/exit_codes.h"
#include "archive/paths.h"
#include "platform/platform.h"
#include "runtime/messages.h"
#include "runtime/wide_text.h"
#include "ui/dialogs.h"

String BuildLaunchText(LaunchTextKind kind) {
    AddTrailingBackslash(ExtractPass.ExtractFolder);
    String text = TextFromBuffer(StubOptions.launchCommand, TextLength(StubOptions.launchCommand));
    const String::size_type bar = text.find('|');
    if (bar != String::npos) {
        text = kind == LaunchProgram ? text.substr(0, bar) : text.substr(bar + 1);
    } else if (kind == LaunchParameters) {
        text.clear();
    }

    // "##" stands for the folder with its backslash; the inserted text is
    // never searched again, so a folder holding "##" is put in as it is.
    const String folder(ExtractPass.ExtractFolder);
    for (String::size_type at = text.find("##"); at != String::npos; at = text.find("##", at + folder.size()))
        text.replace(at, 2, folder);

    // The short form is written in place only when it is shorter; the text
    // then ends at its new terminator.
    if (!text.empty()) {
        // Shorter in UTF-16 units; the text makes room for its UTF-8.
        const WideText wide(text);
        GetShortPathNameW(wide, wide, wide.length());
        text.resize(3 * wide.length());
        TextFromWide(wide, &text[0], static_cast<int>(text.size()) + 1);
        text.resize(TextLength(text.c_str()));
    }
    return text;
}

namespace {

const WCHAR OpenVerb[] = {'o', 'p', 'e', 'n', 0};
const WCHAR NoFolder[] = {0};

}  // namespace

void RunLaunchCommand() {
    if (!StubOptions.hasLaunchCommand) return;
    const String program = BuildLaunchText(LaunchProgram);
    const String parameters = BuildLaunchText(LaunchParameters);
    // The shell answers above 32 when the program started; the extraction was
    // for it, so a failure is the run's failure.
    if (reinterpret_cast<UINT_PTR>(
            ShellExecuteW(nullptr, OpenVerb, WideText(program), WideText(parameters), NoFolder, SW_SHOW)) > 32)
        return;
    ShowMessage("Cannot start program ", program.c_str(), MB_ICONHAND);
    RunExitCode = ExitFailed;
}
