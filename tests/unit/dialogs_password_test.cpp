// The password prompt on the headless window layer, alone and as the
// extraction driver opens it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/driver.h"
#include "platform/platform.h"
#include "support/dialog_fixture.h"
#include "ui/dialogs.h"
#include "ui/resource_ids.h"

namespace {

class PasswordDialog : public DialogTest {
protected:
    // Asks as the driver asks, for the entry `name`; the password typed.
    std::string RunPrompt(const std::string& name = "a.txt", bool afterWrongPassword = false) {
        String password("stale");
        EXPECT_TRUE(AskPassword(String(name.c_str()), afterWrongPassword, password));
        return std::string(password.c_str());
    }
};

// The prompt's ways out: OK gives what was typed; its Cancel button, Escape
// and the close box give no password (the driver then skips the entry).
TEST_F(PasswordDialog, OkGivesThePasswordAndEveryOtherWayOutNone) {
    const struct {
        const char* way;
        bool (*leave)(HWND);
        bool given;
    } ways[] = {
        {"OK", [](HWND p) { return headless::Click(p, IDOK); }, true},
        {"Enter", headless::PressEnter, true},
        {"Cancel button", [](HWND p) { return headless::Click(p, IDCANCEL); }, false},
        {"Escape", headless::PressEscape, false},
        {"close box", headless::PressCloseBox, false},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        headless::WhenDialogOpens("PASSWD", [&](HWND p) {
            headless::Type(p, PasswordFieldId, "open sesame");
            EXPECT_TRUE(w.leave(p));
        });
        String password("stale");
        EXPECT_EQ(AskPassword(String("a.txt"), false, password), w.given);
        EXPECT_STREQ(password.c_str(), w.given ? "open sesame" : "") << "what was typed counts only with OK";
        EXPECT_TRUE(headless::Failures().empty()) << "the prompt has closed";
    }
}

TEST_F(PasswordDialog, OkOnAnEmptyFieldGivesAnEmptyPassword) {
    headless::WhenDialogOpens("PASSWD", [&](HWND p) { headless::Click(p, IDOK); });
    EXPECT_EQ(RunPrompt(), "");
}

TEST_F(PasswordDialog, PasswordIsCutTo79Characters) {
    const std::string longText(100, 'k');
    headless::WhenDialogOpens("PASSWD", [&](HWND p) {
        SetDlgItemTextA(p, PasswordFieldId, longText.c_str());  // a field that holds more than 79
        headless::Click(p, IDOK);
    });
    EXPECT_EQ(RunPrompt(), longText.substr(0, 79));
}

TEST_F(PasswordDialog, TypingStopsAt79Characters) {
    headless::WhenDialogOpens("PASSWD", [&](HWND p) {
        headless::Type(p, PasswordFieldId, std::string(90, 'q'));
        EXPECT_EQ(headless::ItemText(p, PasswordFieldId).size(), 79u);
        headless::Click(p, IDOK);
    });
    RunPrompt();
}

TEST_F(PasswordDialog, OpensCentredOnTheScreenWithTheFocusInTheField) {
    headless::WhenDialogOpens("PASSWD", [&](HWND p) {
        const RECT r = headless::WindowRect(p);
        EXPECT_EQ(r.left, (headless::ScreenWidth() - (r.right - r.left)) / 2);
        EXPECT_EQ(r.top, (headless::ScreenHeight() - (r.bottom - r.top)) / 2);
        EXPECT_EQ(GetFocus(), GetDlgItem(p, PasswordFieldId));
        EXPECT_EQ(headless::TextOf(p), "Password");
        headless::Click(p, IDOK);
    });
    RunPrompt();
}

// The prompt names the entry as the file list and the messages do, in any
// script, and says so after a wrong password.
struct PromptCase {
    const char* name;
    bool afterWrongPassword;
};

class PasswordPromptNames : public PasswordDialog, public testing::WithParamInterface<PromptCase> {};

TEST_P(PasswordPromptNames, ShowsTheEntryNameAsWritten) {
    const PromptCase c = GetParam();
    headless::WhenDialogOpens("PASSWD", [&](HWND p) {
        EXPECT_EQ(headless::ItemText(p, PasswordEntryNameId), c.name);
        EXPECT_EQ(headless::ItemText(p, WrongPasswordNoteId), c.afterWrongPassword ? "Wrong password, try again." : "");
        headless::Type(p, PasswordFieldId, "pw");
        headless::Click(p, IDOK);
    });
    EXPECT_EQ(RunPrompt(c.name, c.afterWrongPassword), "pw");
}

INSTANTIATE_TEST_SUITE_P(Scripts, PasswordPromptNames,
                         testing::Values(PromptCase{"docs/readme.txt", false},
                                         PromptCase{"Юрий/отчёт.txt", false},
                                         PromptCase{"資料/説明書.txt", true},
                                         PromptCase{"Ünïcödé €.txt", true}));

// Three wrong answers: each prompt is new, empty and focused, names the
// entry, and from the second on says that the last password was wrong; a
// message then names the entry, and the report too.
TEST_F(PasswordDialog, EveryPromptStartsEmptyWithTheFocusInTheField) {
    UseArchive({EncryptedEntry("secret.txt", "hidden", "right")});
    headless::WhenDialogOpens("MAINDIALOG", [&](HWND d) {
        headless::Click(d, ExtractButtonId);
        headless::Click(d, CancelButtonId);
    });
    int prompts = 0;
    headless::WhenDialogOpens(
        "PASSWD",
        [&](HWND p) {
            ++prompts;
            EXPECT_EQ(headless::ItemText(p, PasswordFieldId), "") << "prompt " << prompts;
            EXPECT_EQ(GetFocus(), GetDlgItem(p, PasswordFieldId)) << "prompt " << prompts;
            EXPECT_EQ(headless::ItemText(p, PasswordEntryNameId), "secret.txt") << "prompt " << prompts;
            EXPECT_EQ(headless::ItemText(p, WrongPasswordNoteId), prompts == 1 ? "" : "Wrong password, try again.")
                << "prompt " << prompts;
            headless::Type(p, PasswordFieldId, "wrong" + std::to_string(prompts));
            headless::Click(p, IDOK);
        },
        true);
    EXPECT_EQ(RunMainDialog(), 2);
    EXPECT_EQ(prompts, 3);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Wrong password, not extracted: secret.txt",
                                                    "Couldn't extract the selected files.\nFailed entries: 1. First:\n"
                                                    "secret.txt: wrong password"}));
    EXPECT_FALSE(FileExists(InWork("secret.txt")));
}

}  // namespace
