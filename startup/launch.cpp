// Starting the LaunchCommand after a successful extraction.
#include "startup/launch.h"

#include "archive/driver.h"
#include "archive/exit_codes.h"
#include "archive/paths.h"
#include "platform/platform.h"
#include "runtime/messages.h"
#include "runtime/wide_text.h"
#include "startup/command_line.h"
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

}  // namespace

void RunLaunchCommand() {
    if (!StubOptions.hasLaunchCommand) return;
    const String program = BuildLaunchText(LaunchProgram);
    String parameters = BuildLaunchText(LaunchParameters);
    if (CommandLine.Arguments != nullptr) {
        if (!parameters.empty()) parameters += ' ';
        parameters += CommandLine.Arguments;
    }
    // An installer's setup starts in the folder it came in (so its DLL search
    // finds nothing of the SFX's folder) and is waited for. Otherwise the
    // program starts as it always has, in the SFX's current folder, on its own.
    const bool wait = StubOptions.installerMode || Unattended;
    const WideText file(program), arguments(parameters), folder(wait ? ExtractPass.ExtractFolder : "");
    SHELLEXECUTEINFOW request = {};
    request.cbSize = sizeof request;
    // The shell finishes its work before the call returns (the SFX may end
    // at once) and shows no box of its own: a failure is reported below.
    request.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI | (wait ? SEE_MASK_NOCLOSEPROCESS : 0);
    request.lpVerb = OpenVerb;
    request.lpFile = file;
    request.lpParameters = arguments;
    request.lpDirectory = folder;
    request.nShow = SW_SHOW;
    // The extraction was for the program, so a failure is the run's failure.
    if (!ShellExecuteExW(&request)) {
        ShowMessage("Cannot start program ", program.c_str(), MB_ICONHAND);
        RunExitCode = ExitFailed;
        return;
    }
    // No process (a document handed to a program already running): nothing
    // to wait for. No window of ours is left while the program runs.
    if (request.hProcess == nullptr) return;
    WaitForSingleObject(request.hProcess, INFINITE);
    DWORD code;
    if (GetExitCodeProcess(request.hProcess, &code)) {
        RunExitCode = code;
        RunExitCodeIsProgram = true;
    }
    CloseHandle(request.hProcess);
}
