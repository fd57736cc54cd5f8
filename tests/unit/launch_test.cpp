/*
 * Checks how the launch command stored in StubOptions is split, expanded and started once
 * extraction ends. Use writes the extract folder and command into the shared globals ExtractPass
 * and StubOptions. BuildLaunchText derives the program and parameter texts from those globals, and
 * RunLaunchCommand passes them to the recorded shell call. Each test starts from a reset headless
 * recorder, so ShellCalls, MessageBoxes and RunExitCode reflect only what that test caused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "archive/driver.h"
#include "platform/posix/headless.h"
#include "archive/exit_codes.h"
#include "startup/launch.h"
#include "startup/options.h"
#include "support/fixtures.h"
#include "ui/dialogs.h"

namespace {

class Launch : public testing::Test {
protected:
    // headless::Reset runs first so the recorded shell calls and boxes start empty. Tests that
    // loop over rows call it again for the same reason.
    void SetUp() override {
        headless::Reset();
        static ScratchFolder buffers;  // OpenedSelfImage allocates the TextBuffers once
        OpenedSelfImage self(buffers / "none.exe");
    }
    // The strcpy calls write into fixed buffers, so each folder and command passed here must fit
    // them. hasLaunchCommand depends on the first character alone: an empty command turns it off,
    // and the test without a command relies on that.
    void Use(const char* folder, const char* command) {
        std::strcpy(ExtractPass.ExtractFolder, folder);
        std::strcpy(StubOptions.launchCommand, command);
        StubOptions.hasLaunchCommand = command[0] != '\0';
    }
    // Copies by data and size, so an empty String compares equal to "" as the cases expect.
    static std::string Text(LaunchTextKind kind) {
        const String text = BuildLaunchText(kind);
        return std::string(text.data(), text.size());
    }
};

}  // namespace

TEST_F(Launch, CommandSplitsAtTheFirstBarAndFolderMarkersExpand) {
    const struct {
        const char* folder;
        const char* command;
        const char* program;
        const char* parameters;
    } cases[] = {
        {"C:\\out", "##setup.exe|-q", "C:\\out\\setup.exe", "-q"},
        {"C:\\out", "notepad.exe", "notepad.exe", ""},
        {"C:\\out", "|-q", "", "-q"},
        {"C:\\out", "run.exe|a|b", "run.exe", "a|b"},
        {"C:\\out", "##a.exe|##b.txt ##c.txt", "C:\\out\\a.exe", "C:\\out\\b.txt C:\\out\\c.txt"},
        {"C:\\", "##setup.exe", "C:\\setup.exe", ""},
        {"C:\\x##y", "##go.exe", "C:\\x##y\\go.exe", ""},
        {"C:\\out", "###x", "C:\\out\\#x", ""},
        // A "#" beside the bar or at the end stays; a marker at the end expands.
        {"C:\\out", "a#|#b", "a#", "#b"},
        {"C:\\out", "go.exe|x##", "go.exe", "xC:\\out\\"},
        {"C:\\out", "go.exe#", "go.exe#", ""},
    };
    // Trace of the first row: "##" becomes the folder plus a backslash, "C:\out\", so the program
    // is C:\out\setup.exe and the parameters are "-q", the text after the first bar. Later bars
    // stay in the parameters ("a|b"). A folder that already ends in a backslash gets no second
    // one. A "##" inside the folder text itself is not expanded again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Use(c.folder, c.command);
        EXPECT_EQ(Text(LaunchProgram), c.program);
        EXPECT_EQ(Text(LaunchParameters), c.parameters);
    }
}

TEST_F(Launch, StartsThroughTheShellWithEmptyTextsNotNulls) {
    Use("C:\\out", "##setup.exe");
    RunLaunchCommand();
    ASSERT_EQ(headless::ShellCalls().size(), 1u);
    const headless::ShellExecuteRecord& call = headless::ShellCalls()[0];
    EXPECT_EQ(call.owner, nullptr);
    EXPECT_EQ(call.verb, "open");
    EXPECT_EQ(call.file, "C:\\out\\setup.exe");
    // Parameters and directory reach the shell as empty strings, never as null pointers; the
    // record keeps a null flag beside each text to tell the two apart.
    EXPECT_FALSE(call.parametersNull);
    EXPECT_EQ(call.parameters, "");
    EXPECT_FALSE(call.directoryNull);
    EXPECT_EQ(call.directory, "");
    EXPECT_EQ(call.show, SW_SHOW);
    EXPECT_STREQ(ExtractPass.ExtractFolder, "C:\\out\\") << "the folder keeps the backslash it gained";
}

TEST_F(Launch, WithoutCommandNothingIsBuiltOrStarted) {
    Use("C:\\out", "");
    RunLaunchCommand();
    EXPECT_TRUE(headless::ShellCalls().empty());
    // With no command, the folder does not even gain the trailing backslash that the run above
    // adds.
    EXPECT_STREQ(ExtractPass.ExtractFolder, "C:\\out");
}

// The shell's answer decides: above 32 the program started and nothing more is
// said; 32 or less (no such file, no program for the type, access denied ...)
// the user is told which program did not start, and the run has failed.
TEST_F(Launch, ProgramThatDoesNotStartIsNamedAndFailsTheRun) {
    const struct {
        int shellAnswer;
        bool started;
    } cases[] = {{2, false}, {5, false}, {31, false}, {32, false}, {33, true}, {42, true}};
    // Each row resets the recorder and RunExitCode so that a box or failure from the row before
    // cannot satisfy this one. The answers 32 and 33 bracket the boundary.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shellAnswer);
        headless::Reset();
        headless::AnswerShellExecute(c.shellAnswer);
        RunExitCode = ExitCompleted;
        Use("C:\\out", "##setup.exe|/quiet");
        RunLaunchCommand();
        ASSERT_EQ(headless::ShellCalls().size(), 1u);
        if (c.started) {
            EXPECT_TRUE(headless::MessageBoxes().empty());
            EXPECT_EQ(RunExitCode, ExitCompleted);
            continue;
        }
        ASSERT_EQ(headless::MessageBoxes().size(), 1u);
        const headless::MessageBoxRecord& box = headless::MessageBoxes()[0];
        EXPECT_EQ(box.text, "Cannot start program C:\\out\\setup.exe");
        EXPECT_EQ(box.caption, "Kovarin Browser");
        EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONHAND));
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(RunExitCode, ExitFailed);
    }
}
