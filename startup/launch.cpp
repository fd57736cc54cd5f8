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
    // The program is the text in front of the first bar, the parameters the
    // text behind it.
    const char* from = StubOptions.launchCommand;
    const char* bar = from;
    while (*bar != '\0' && *bar != '|') ++bar;
    const char* end = bar;
    if (kind == LaunchParameters) {
        from = *bar == '\0' ? bar : bar + 1;
        end = from + TextLength(from);
    }

    // "##" stands for the folder with its backslash; the inserted text is
    // never searched, so a folder holding "##" is put in as it is. A part
    // ends at the bar or the terminator, so from[1] is never a '#' beyond it.
    String text;
    while (from < end) {
        if (from[0] == '#' && from[1] == '#') {
            text += ExtractPass.ExtractFolder;
            from += 2;
        } else {
            text.push_back(*from++);
        }
    }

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
