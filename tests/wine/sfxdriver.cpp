// sfxdriver: plays one end-to-end scenario against a self-extractor, the way
// a user would meet it: it starts the SFX, finds its windows by caption,
// reads and sets control texts, clicks buttons and answers every message box
// after checking its text, caption and icon.
//
//   sfxdriver.exe SCRIPT
//
// SCRIPT has one command per line, in UTF-8; arguments are words or "quoted
// texts" (a quoted text ends at the next double quote; there are no escapes,
// so Windows paths need no doubling). %TEMP% in an argument stands for the
// temporary folder as Windows gives it, %N% for a line break, %Q% for a
// double quote. Blank lines and lines starting with #
// are skipped. Every text goes to and comes from the SFX in UTF-16, so names
// in any script compare as written.
//
//   start EXE [FOLDER]          start EXE with FOLDER as its current folder
//   start-args EXE FOLDER ARGS  the same with the command line "EXE" ARGS
//                               (FOLDER "" for this program's own)
//   start-locked EXE [FOLDER]   the same, with EXE opened by us without read
//                               sharing while the SFX starts
//   window CAPTION              wait for a visible window of the SFX with this
//                               caption; it becomes the current dialog
//   text ID TEXT                control ID of the current dialog shows TEXT
//   text-starts ID TEXT COUNT   control ID shows TEXT and then COUNT letters
//                               a to p (the name of a fresh folder)
//   set-text ID TEXT            put TEXT into control ID
//   focus ID                    control ID has the keyboard focus
//   all-selected ID             the whole text of edit control ID is selected
//   checked ID 0|1              check state of control ID
//   visible ID 0|1              control ID exists and is visible (1), or is
//                               hidden or gone (0)
//   enabled ID 0|1              control ID takes input (1), or is disabled (0)
//   click ID                    press button ID (as its WM_COMMAND)
//   key ID escape|enter         the key, typed into control ID
//   close                       click the current dialog's close box
//   progress ID UNTIL MIN       while the SFX works, read the percentage that
//                               control ID shows, every 50 ms, until it shows
//                               UNTIL% or more or a message box of the SFX
//                               opens: every reading is answered within 1 s
//                               (the window is never "Not Responding"), the
//                               figures never go back, and at least MIN
//                               different ones are seen
//   rows ID TEXT...             the list's rows, in order (read as UTF-16)
//   selected ID INDEX...        exactly these rows are selected (none: empty)
//   select ID INDEX 0|1         select or deselect one row
//   message CAPTION ICON TEXT   a message box with this caption, icon (none,
//                               stop, exclamation, information; any: not
//                               looked at), text and only an OK button; OK
//   ask CAPTION ICON TEXT ok|cancel
//                               the same for a box with OK and Cancel; the
//                               button given
//   within MILLISECONDS         the next message box must open this soon
//   closes                      the current dialog closes
//   rmdir FOLDER                remove an (empty) folder
//   attributes PATH BITS        of read-only (1), hidden (2) and system (4),
//                               PATH has exactly BITS
//   no-message                  no message box is open (after a pause)
//   gone CAPTION                no window with this caption (after a pause)
//   stays SECONDS               the current dialog is still open after SECONDS
//   browse-cancel               cancel the folder browser
//   browse-ok                   accept the folder the browser has selected
//   browse-text TEXT            the folder browser shows TEXT (its instruction)
//   capture FILE                save the current dialog as it shows on screen
//                               (a 24-bit BMP)
//   capture-message FILE        the same for the message box that is open
//   setenv NAME VALUE           set a variable of the environment the SFX
//                               started next inherits (TEMP, for instance)
//   version-text EXE KEY TEXT   EXE's version resource, read as Explorer reads
//                               it (GetFileVersionInfoW, VerQueryValueW under
//                               its first translation), has TEXT under KEY
//   version-number EXE file|product A.B.C.D
//                               the fixed file or product version of EXE
//   run-level EXE LEVEL         the execution level that the loader's
//                               activation context takes from EXE's manifest:
//                               asInvoker, highestAvailable,
//                               requireAdministrator or unspecified
//   exit CODE                   the SFX ends with exit code CODE
//   exit-unseen CODE            the same, and no window of the SFX (dialog
//                               or message box) shows until then
//   answer-all                  for a run whose boxes cannot be known ahead
//                               (two SFX at once): press OK in every message
//                               box until the SFX ends, printing each as
//                               "box: TEXT" and then "exit: CODE"; after a
//                               failure report the dialog is left with Cancel
//   sleep MILLISECONDS
//   suspend / resume            stop and restart the SFX's thread where it is
//                               (so that another program meets it mid-file)
//   touch FILE                  make an empty FILE (a signal to the test)
//   wait-file FILE              wait (patience) until FILE exists
//   patience SECONDS            wait this long for windows, message boxes and
//                               the exit (20 by default)
//   poll MILLISECONDS           look for them this often (50 by default)
//   lap LABEL                   print LABEL and the milliseconds from the last
//                               start or click to the moment the last awaited
//                               window or message box was found
//
// Every failed expectation prints the line and what was found, ends the SFX
// and makes the exit code 1.
//
//   sfxdriver.exe --setup NAME CODE [wait] [hold]
//
// A stand-in setup program (built as a Windows program, sfxsetup.exe, it is
// the setup.exe of a test archive): it
// writes %SFX_MARKS%\NAME.txt with its current folder and its command line,
// with "wait" waits until %SFX_MARKS%\NAME.go exists, with "hold" starts
// itself as "--hold FILE" on held\data.bin of its folder, and ends with CODE.
//
//   sfxdriver.exe --hold FILE
//
// Keeps FILE open without delete sharing until %SFX_MARKS%\release exists
// (30 s at most).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ui/resource_ids.h"

namespace {

PROCESS_INFORMATION Sfx{};
HWND CurrentDialog = nullptr;
int LineNumber = 0;
std::string ScriptLine;
HANDLE LockHandle = INVALID_HANDLE_VALUE;

DWORD WaitLimitMs = 20000;
DWORD MessageWaitMs = WaitLimitMs;  // for the next message box only
DWORD PollMs = 50;

// For `lap`: when the last start or click happened, and when the last awaited
// window or message box was found, before the pauses that follow a find.
LARGE_INTEGER ActionTime{}, FoundTime{};

void Now(LARGE_INTEGER& time) { QueryPerformanceCounter(&time); }

[[noreturn]] void Fail(const std::string& what) {
    std::printf("FAIL at line %d: %s\n  %s\n", LineNumber, ScriptLine.c_str(), what.c_str());
    if (Sfx.hProcess != nullptr) TerminateProcess(Sfx.hProcess, 99);
    std::exit(1);
}

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// The script's UTF-8 as UTF-16 for the wide calls, and their results back.
std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.resize(n > 0 ? n - 1 : 0);
    return wide;
}

std::string Utf8(const wchar_t* wide) {
    char text[4096] = {};
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

// ------------------------------------------------------------ script ----

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') { ++i; continue; }
        std::string word;
        if (line[i] == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i) word += line[i];
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        const size_t temp = word.find("%TEMP%");
        if (temp != std::string::npos) {
            wchar_t path[MAX_PATH + 1] = {};
            GetTempPathW(MAX_PATH + 1, path);
            word.replace(temp, 6, Utf8(path));
        }
        for (size_t at = word.find("%N%"); at != std::string::npos; at = word.find("%N%", at)) word.replace(at, 3, "\n");
        for (size_t at = word.find("%Q%"); at != std::string::npos; at = word.find("%Q%", at)) word.replace(at, 3, "\"");
        words.push_back(word);
    }
    return words;
}

// ----------------------------------------------------------- windows ----

struct Search {
    std::string caption;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != Sfx.dwProcessId || !IsWindowVisible(window)) return TRUE;
    wchar_t caption[512] = {};
    GetWindowTextW(window, caption, 512);
    if (search->caption == Utf8(caption)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindSfxWindow(const std::string& caption) {
    Search search{caption, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK ListWindow(HWND window, LPARAM param) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == Sfx.dwProcessId && IsWindowVisible(window)) {
        wchar_t caption[512] = {};
        GetWindowTextW(window, caption, 512);
        *reinterpret_cast<std::string*>(param) += " " + Quote(Utf8(caption));
    }
    return TRUE;
}

std::string VisibleWindows() {
    std::string list;
    EnumWindows(ListWindow, reinterpret_cast<LPARAM>(&list));
    return list.empty() ? " none" : list;
}

bool SfxRunning() { return WaitForSingleObject(Sfx.hProcess, 0) == WAIT_TIMEOUT; }

HWND WaitForWindow(const std::string& caption) {
    for (DWORD waited = 0; waited < WaitLimitMs; waited += PollMs) {
        if (HWND window = FindSfxWindow(caption)) {
            Now(FoundTime);
            Sleep(150);  // let the dialog finish its initialisation
            return window;
        }
        if (!SfxRunning()) {
            DWORD code = 0;
            GetExitCodeProcess(Sfx.hProcess, &code);
            Fail("no window " + Quote(caption) + ": the SFX ended with exit code " + std::to_string(code));
        }
        Sleep(PollMs);
    }
    Fail("no window " + Quote(caption) + " within " + std::to_string(WaitLimitMs / 1000) + " s; visible:" +
         VisibleWindows());
}

HWND Control(int id) {
    if (CurrentDialog == nullptr || !IsWindow(CurrentDialog)) Fail("no current dialog");
    return GetDlgItem(CurrentDialog, id);
}

HWND ExistingControl(int id) {
    HWND control = Control(id);
    if (control == nullptr) Fail("the dialog has no control " + std::to_string(id));
    return control;
}

// Texts cross the process boundary in UTF-16 whatever the code pages. The
// wait is long and never cut short as "hung": on a loaded machine the first
// SFX of a fresh Wine prefix can be slow to pump its first box.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 30000, &result))
        Fail("the SFX did not answer a window message");
    return static_cast<LRESULT>(result);
}

// The text of a window, asked with a limit: false when the SFX has not
// answered within `limitMs` (a window that does not answer for 5 s is shown
// to the user as "Not Responding").
bool TimelyText(HWND window, DWORD limitMs, std::string& text) {
    char buffer[1024] = {};
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                             limitMs, &ignored))
        return false;
    text = buffer;
    return true;
}

std::wstring WideWindowText(HWND window) {
    wchar_t text[2048] = {};
    Send(window, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text));
    return text;
}

std::string WindowText(HWND window) { return Utf8(WideWindowText(window).c_str()); }

int Number(const std::string& word) { return static_cast<int>(std::strtol(word.c_str(), nullptr, 0)); }

// A control named as ui/resource_ids.h names it, without its "Id" ("FolderField",
// "ExtractButton"); IDOK and IDCANCEL of a message box or the password prompt
// as "Ok" and "Cancel".
int ControlId(const std::string& word) {
    struct Named {
        const char* name;
        int id;
    };
    static const Named names[] = {
        {"ExtractButton", ExtractButtonId}, {"CancelButton", CancelButtonId}, {"FileListButton", FileListButtonId},
        {"FolderField", FolderFieldId}, {"FolderLabel", FolderLabelId}, {"BrowseButton", BrowseButtonId}, {"ExtractHint", ExtractHintId},
        {"FileListHint", FileListHintId}, {"DescriptionField", DescriptionFieldId},
        {"OverwriteCheckBox", OverwriteCheckBoxId}, {"MainList", MainListId}, {"SecondList", SecondListId},
        {"ProgressField", ProgressFieldId}, {"ProgressFrame", ProgressFrameId}, {"ProgressBar", ProgressBarId},
        {"ProgressPercent", ProgressPercentId}, {"PasswordField", PasswordFieldId},
        {"PasswordEntryName", PasswordEntryNameId}, {"WrongPasswordNote", WrongPasswordNoteId}, {"Ok", IDOK},
        {"Cancel", IDCANCEL},
    };
    for (const Named& n : names)
        if (word == n.name) return n.id;
    Fail("no control is named " + word);
    return 0;
}

// -------------------------------------------------------- message box ----

// The icon a message box shows. Icon handles belong to the process that
// loaded them, so the picture on screen is compared with each system icon as
// this program draws it on the same background; a box without icon has its
// icon control hidden or empty.
using Picture = std::vector<COLORREF>;
constexpr int IconSide = 32;

Picture Capture(HDC source, int x, int y) {
    Picture picture;
    for (int row = 0; row < IconSide; ++row) {
        for (int column = 0; column < IconSide; ++column) picture.push_back(GetPixel(source, x + column, y + row));
    }
    return picture;
}

Picture Draw(HICON icon, COLORREF background) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, IconSide, IconSide);
    HGDIOBJ old = SelectObject(memory, bitmap);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all{0, 0, IconSide, IconSide};
    FillRect(memory, &all, brush);
    DrawIconEx(memory, 0, 0, icon, IconSide, IconSide, 0, nullptr, DI_NORMAL);
    Picture picture = Capture(memory, 0, 0);
    SelectObject(memory, old);
    DeleteObject(brush);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return picture;
}

std::string BoxIcon(HWND box) {
    HWND iconControl = nullptr;
    for (int id : {20, 0x440}) {  // Windows' and Wine's id of the icon control
        iconControl = GetDlgItem(box, id);
        if (iconControl != nullptr) break;
    }
    if (iconControl == nullptr || !IsWindowVisible(iconControl)) return "none";
    if (Send(iconControl, STM_GETICON, 0, 0) == 0) return "none";
    RECT place;
    GetWindowRect(iconControl, &place);
    HDC screen = GetDC(nullptr);
    const Picture shown = Capture(screen, place.left, place.top);
    ReleaseDC(nullptr, screen);
    struct Known { LPCSTR id; const char* name; };
    for (const Known& known : {Known{IDI_HAND, "stop"}, Known{IDI_EXCLAMATION, "exclamation"},
                               Known{IDI_ASTERISK, "information"}, Known{IDI_QUESTION, "question"}}) {
        if (Draw(LoadIconA(nullptr, known.id), GetSysColor(COLOR_3DFACE)) == shown) return known.name;
    }
    return "unknown";
}

// The dialogs share their captions with message boxes; a message box is the
// standard dialog with a text control and none of the dialogs' fields.
bool IsMessageBox(HWND window) {
    char className[64];
    GetClassNameA(window, className, sizeof className);
    return std::strcmp(className, "#32770") == 0 && GetDlgItem(window, 0xFFFF) != nullptr &&
           GetDlgItem(window, 101) == nullptr && GetDlgItem(window, 301) == nullptr;
}

BOOL CALLBACK MatchMessageBox(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != Sfx.dwProcessId || !IsWindowVisible(window) || !IsMessageBox(window)) return TRUE;
    wchar_t caption[512] = {};
    GetWindowTextW(window, caption, 512);
    if (search->caption.empty() || search->caption == Utf8(caption)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// A visible message box of the SFX with this caption (any, when empty).
HWND FindMessageBox(const std::string& caption) {
    Search search{caption, nullptr};
    EnumWindows(MatchMessageBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Answers the message box: OK when `button` is empty and the box has only
// OK; "ok" or "cancel" when it has both.
void AnswerMessage(const std::string& caption, const std::string& icon, const std::string& text,
                   const std::string& button) {
    HWND box = nullptr;
    const DWORD limit = MessageWaitMs;
    MessageWaitMs = WaitLimitMs;
    const DWORD start = GetTickCount();
    for (;;) {
        box = FindMessageBox(caption);
        if (box != nullptr) {
            Now(FoundTime);
            break;
        }
        if (!SfxRunning() || GetTickCount() - start > limit)
            Fail("no message box " + Quote(caption) + " " + Quote(text) + " within " + std::to_string(limit) +
                 " ms; visible:" + VisibleWindows());
        Sleep(PollMs / 5);
    }
    const std::string shown = WindowText(GetDlgItem(box, 0xFFFF));
    if (shown != text) Fail("message box text " + Quote(shown) + ", expected " + Quote(text));
    // The icon is read from the screen, pixel by pixel: a benchmark leaves it
    // alone, so that its CPU times are the SFX's.
    if (icon != "any") {
        Sleep(200);  // until the box is painted
        const std::string shownIcon = BoxIcon(box);
        if (shownIcon != icon) Fail("message box icon " + shownIcon + ", expected " + icon);
    }
    const bool hasCancel = GetDlgItem(box, IDCANCEL) != nullptr && IsWindowVisible(GetDlgItem(box, IDCANCEL));
    if (button.empty() && hasCancel) Fail("the message box has more than an OK button");
    if (!button.empty() && !hasCancel) Fail("the message box has no Cancel button");
    if (!button.empty() && button != "ok" && button != "cancel") Fail("ask answers ok or cancel, not " + button);
    const int id = button == "cancel" ? IDCANCEL : IDOK;
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
    for (DWORD waited = 0; IsWindow(box); waited += PollMs) {
        if (waited > WaitLimitMs) Fail("the message box did not close");
        Sleep(PollMs);
    }
}

// ----------------------------------------------------------- progress ----

int Percent(const std::string& text) {
    if (text.empty() || text.back() != '%') return -1;
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

void WatchProgress(int id, int until, int atLeast) {
    HWND field = ExistingControl(id);
    std::vector<int> seen;
    std::string seenText;
    for (DWORD waited = 0;; waited += PollMs) {
        std::string text;
        if (!TimelyText(field, 1000, text)) Fail("the SFX did not answer within 1 s; figures so far:" + seenText);
        const int percent = Percent(text);
        if (percent >= 0 && (seen.empty() || seen.back() != percent)) {
            if (!seen.empty() && percent < seen.back()) Fail("the percentage went back:" + seenText + " " + text);
            seen.push_back(percent);
            seenText += " " + text;
        }
        if (percent >= until || FindMessageBox("") != nullptr) break;
        if (!SfxRunning() || waited > 120000) Fail("the SFX ended or took too long; figures:" + seenText);
        Sleep(PollMs);
    }
    std::printf("progress:%s\n", seenText.c_str());
    if (static_cast<int>(seen.size()) < atLeast)
        Fail(std::to_string(seen.size()) + " figures seen, expected at least " + std::to_string(atLeast) + ":" +
             seenText);
}

// --------------------------------------------------------- browse folder ----

BOOL CALLBACK MatchText(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    char text[512];
    GetWindowTextA(window, text, sizeof text);
    if (search->caption == text) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FolderBrowser() { return WaitForWindow("Browse for Folder"); }

void CloseFolderBrowser(HWND browser, int command) {
    PostMessageA(browser, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
    for (DWORD waited = 0; IsWindow(browser); waited += PollMs) {
        if (waited > WaitLimitMs) Fail("the folder browser did not close");
        Sleep(PollMs);
    }
}

// ------------------------------------------------------------ process ----

void Start(const std::vector<std::string>& args, bool locked, const std::string& arguments = "") {
    if (args.size() < 2) Fail("start needs the SFX");
    const std::wstring program = Wide(args[1]);
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + Wide(arguments);
    const std::wstring folder = args.size() > 2 ? Wide(args[2]) : std::wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        args.size() > 2 && !folder.empty() ? folder.c_str() : nullptr, &startup, &Sfx))
        Fail("cannot start " + args[1] + " (error " + std::to_string(GetLastError()) + ")");
    Now(ActionTime);
    if (locked) {
        LockHandle = CreateFileW(program.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (LockHandle == INVALID_HANDLE_VALUE) Fail("cannot lock " + args[1]);
    }
    ResumeThread(Sfx.hThread);
}

void AnswerEveryBox() {
    for (DWORD waited = 0; SfxRunning(); waited += PollMs) {
        if (waited > 10 * WaitLimitMs) Fail("the SFX is still running; visible:" + VisibleWindows());
        HWND box = FindMessageBox("");
        if (box == nullptr) {
            Sleep(PollMs);
            continue;
        }
        std::string text = WindowText(GetDlgItem(box, 0xFFFF));
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) text.replace(at, 1, "%N%");
        std::printf("box: %s\n", text.c_str());
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
        while (IsWindow(box)) Sleep(PollMs / 5);
        // A failed extraction leaves the dialog open for another try.
        if (text.rfind("Couldn't extract", 0) == 0) {
            Sleep(300);
            if (HWND dialog = FindSfxWindow("Kovarin Browser"))
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(Sfx.hProcess, &exitCode);
    std::printf("exit: %lu\n", static_cast<unsigned long>(exitCode));
}

void ExpectExit(int code) {
    if (WaitForSingleObject(Sfx.hProcess, WaitLimitMs) != WAIT_OBJECT_0)
        Fail("the SFX is still running; visible:" + VisibleWindows());
    DWORD exitCode = 0;
    GetExitCodeProcess(Sfx.hProcess, &exitCode);
    if (static_cast<int>(exitCode) != code)
        Fail("exit code " + std::to_string(exitCode) + ", expected " + std::to_string(code));
}

// ------------------------------------------------------------ capture ----

void CaptureWindow(HWND window, const std::string& path) {
    RECT place;
    GetWindowRect(window, &place);
    const int width = place.right - place.left, height = place.bottom - place.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as BMP files store rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, place.left, place.top, SRCCOPY);
    GdiFlush();
    const DWORD rowBytes = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + rowBytes * height;
    FILE* out = _wfopen(Wide(path).c_str(), L"wb");
    if (out == nullptr) Fail("cannot write " + path);
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
    std::fwrite(bits, rowBytes, height, out);
    std::fclose(out);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// ------------------------------------------------------ file resources ----

// EXE's version resource, read through the platform's version API.
std::vector<BYTE> VersionResource(const std::string& exe) {
    const std::wstring path = Wide(exe);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) Fail(exe + " has no version resource (error " + std::to_string(GetLastError()) + ")");
    std::vector<BYTE> data(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) Fail("cannot read the version resource of " + exe);
    return data;
}

std::string VersionText(const std::string& exe, const std::string& key) {
    std::vector<BYTE> data = VersionResource(exe);
    struct Translation {
        WORD language, codePage;
    };
    Translation* translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &length) ||
        length < sizeof(Translation))
        Fail(exe + " has no translation in its version resource");
    wchar_t block[64];
    swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translations[0].language, translations[0].codePage);
    wchar_t* text = nullptr;
    if (!VerQueryValueW(data.data(), (block + Wide(key)).c_str(), reinterpret_cast<void**>(&text), &length))
        Fail(exe + " has no version text " + key);
    return Utf8(text);
}

std::string VersionNumber(const std::string& exe, bool product) {
    std::vector<BYTE> data = VersionResource(exe);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || fixed->dwSignature != 0xFEEF04BD)
        Fail(exe + " has no fixed version information");
    const DWORD high = product ? fixed->dwProductVersionMS : fixed->dwFileVersionMS;
    const DWORD low = product ? fixed->dwProductVersionLS : fixed->dwFileVersionLS;
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." + std::to_string(HIWORD(low)) + "." +
           std::to_string(LOWORD(low));
}

// The run level of the activation context made from EXE's manifest, the one
// the loader reads (resource 1).
std::string RunLevel(const std::string& exe) {
    const std::wstring path = Wide(exe);
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = path.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE context = CreateActCtxW(&request);
    if (context == INVALID_HANDLE_VALUE) Fail("no activation context from the manifest of " + exe);
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level{};
    SIZE_T written = 0;
    const BOOL read = QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &level, sizeof level, &written);
    ReleaseActCtx(context);
    if (!read) Fail("cannot query the run level of " + exe);
    switch (level.RunLevel) {
        case ACTCTX_RUN_LEVEL_AS_INVOKER: return "asInvoker";
        case ACTCTX_RUN_LEVEL_HIGHEST_AVAILABLE: return "highestAvailable";
        case ACTCTX_RUN_LEVEL_REQUIRE_ADMIN: return "requireAdministrator";
        default: return "unspecified";
    }
}

// ----------------------------------------------------------- commands ----

void Run(const std::vector<std::string>& a) {
    const std::string& command = a[0];
    auto need = [&](size_t count) {
        if (a.size() < count + 1) Fail(command + " needs " + std::to_string(count) + " arguments");
    };
    if (command == "start" || command == "start-locked") {
        Start(a, command == "start-locked");
    } else if (command == "start-args") {
        need(3);
        Start(a, false, a[3]);
    } else if (command == "exit-unseen") {
        need(1);
        for (DWORD waited = 0; SfxRunning(); waited += PollMs) {
            if (waited > WaitLimitMs) Fail("the SFX is still running; visible:" + VisibleWindows());
            const std::string seen = VisibleWindows();
            if (seen != " none") Fail("a window of the SFX shows:" + seen);
            Sleep(PollMs);
        }
        ExpectExit(Number(a[1]));
    } else if (command == "window") {
        need(1);
        CurrentDialog = WaitForWindow(a[1]);
    } else if (command == "text") {
        need(2);
        const std::string shown = WindowText(ExistingControl(ControlId(a[1])));
        if (shown != a[2]) Fail("control " + a[1] + " shows " + Quote(shown) + ", expected " + Quote(a[2]));
    } else if (command == "text-starts") {
        need(3);
        const std::string shown = WindowText(ExistingControl(ControlId(a[1])));
        const std::size_t count = static_cast<std::size_t>(Number(a[3]));
        bool letters = shown.size() == a[2].size() + count && shown.compare(0, a[2].size(), a[2]) == 0;
        for (std::size_t i = a[2].size(); letters && i < shown.size(); ++i) letters = shown[i] >= 'a' && shown[i] <= 'p';
        if (!letters)
            Fail("control " + a[1] + " shows " + Quote(shown) + ", expected " + Quote(a[2]) + " and " + a[3] + " letters");
    } else if (command == "set-text") {
        need(2);
        const std::wstring text = Wide(a[2]);
        Send(ExistingControl(ControlId(a[1])), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    } else if (command == "focus") {
        need(1);
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(Sfx.dwThreadId, &info);
        if (info.hwndFocus != ExistingControl(ControlId(a[1]))) Fail("control " + a[1] + " has not the focus");
    } else if (command == "all-selected") {
        need(1);
        HWND field = ExistingControl(ControlId(a[1]));
        const LRESULT range = Send(field, EM_GETSEL, 0, 0);
        const size_t length = WideWindowText(field).size();
        if (LOWORD(range) != 0 || HIWORD(range) != length)
            Fail("selection " + std::to_string(LOWORD(range)) + " to " + std::to_string(HIWORD(range)) +
                 " of a text of " + std::to_string(length));
    } else if (command == "checked") {
        need(2);
        const LRESULT state = Send(ExistingControl(ControlId(a[1])), BM_GETCHECK, 0, 0);
        if (state != Number(a[2])) Fail("check state " + std::to_string(state) + ", expected " + a[2]);
    } else if (command == "visible") {
        need(2);
        HWND control = Control(ControlId(a[1]));
        const bool shown = control != nullptr && IsWindowVisible(control);
        if (shown != (Number(a[2]) != 0)) Fail(std::string("control ") + a[1] + (shown ? " is" : " is not") + " visible");
    } else if (command == "enabled") {
        need(2);
        const bool enabled = IsWindowEnabled(ExistingControl(ControlId(a[1]))) != FALSE;
        if (enabled != (Number(a[2]) != 0)) Fail(std::string("control ") + a[1] + (enabled ? " is" : " is not") + " enabled");
    } else if (command == "within") {
        need(1);
        MessageWaitMs = static_cast<DWORD>(Number(a[1]));
    } else if (command == "click") {
        need(1);
        const int id = ControlId(a[1]);
        HWND button = ExistingControl(id);
        if (!IsWindowEnabled(button)) Fail("button " + a[1] + " is disabled");
        Now(ActionTime);
        PostMessageA(CurrentDialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    } else if (command == "key") {
        need(2);
        const WPARAM key = a[2] == "escape" ? VK_ESCAPE : VK_RETURN;
        HWND control = ExistingControl(ControlId(a[1]));
        PostMessageA(control, WM_KEYDOWN, key, 1);
        PostMessageA(control, WM_KEYUP, key, 0xC0000001);
    } else if (command == "close") {
        // What the close box sends, whatever the SFX is doing.
        PostMessageA(CurrentDialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (command == "progress") {
        need(3);
        WatchProgress(ControlId(a[1]), Number(a[2]), Number(a[3]));
    } else if (command == "rows") {
        need(1);
        HWND list = ExistingControl(ControlId(a[1]));
        std::vector<std::string> rows;
        const LRESULT count = Send(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            // Asked in UTF-16, as the list holds them.
            wchar_t wide[512] = {};
            Send(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(wide));
            rows.push_back(Utf8(wide));
        }
        const std::vector<std::string> expected(a.begin() + 2, a.end());
        if (rows != expected) {
            std::string shown;
            for (const auto& row : rows) shown += " " + Quote(row);
            Fail("rows:" + (shown.empty() ? std::string(" none") : shown));
        }
    } else if (command == "selected") {
        need(1);
        HWND list = ExistingControl(ControlId(a[1]));
        std::string shown, expected;
        const LRESULT count = Send(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            if (Send(list, LB_GETSEL, i, 0) > 0) shown += " " + std::to_string(i);
        }
        for (size_t i = 2; i < a.size(); ++i) expected += " " + a[i];
        if (shown != expected) Fail("selected rows:" + shown + ", expected:" + expected);
    } else if (command == "select") {
        need(3);
        Send(ExistingControl(ControlId(a[1])), LB_SETSEL, Number(a[3]), Number(a[2]));
    } else if (command == "message") {
        need(3);
        AnswerMessage(a[1], a[2], a[3], "");
    } else if (command == "ask") {
        need(4);
        AnswerMessage(a[1], a[2], a[3], a[4]);
    } else if (command == "closes") {
        for (DWORD waited = 0; IsWindow(CurrentDialog); waited += PollMs) {
            if (waited > WaitLimitMs) Fail("the dialog did not close");
            Sleep(PollMs);
        }
    } else if (command == "rmdir") {
        need(1);
        if (!RemoveDirectoryW(Wide(a[1]).c_str())) Fail("cannot remove " + a[1]);
    } else if (command == "attributes") {
        need(2);
        const DWORD attributes = GetFileAttributesW(Wide(a[1]).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) Fail("cannot read the attributes of " + a[1]);
        const DWORD bits = attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        if (bits != static_cast<DWORD>(Number(a[2])))
            Fail(a[1] + " has attributes " + std::to_string(bits) + ", expected " + a[2]);
    } else if (command == "no-message") {
        Sleep(1000);
        if (HWND box = FindMessageBox("")) Fail("a message box is open: " + Quote(WindowText(GetDlgItem(box, 0xFFFF))));
    } else if (command == "gone") {
        need(1);
        Sleep(1000);
        if (FindSfxWindow(a[1]) != nullptr) Fail("window " + Quote(a[1]) + " is open");
    } else if (command == "stays") {
        need(1);
        Sleep(static_cast<DWORD>(Number(a[1]) * 1000));
        if (!IsWindow(CurrentDialog) || !IsWindowVisible(CurrentDialog)) Fail("the dialog has closed");
    } else if (command == "browse-cancel") {
        // The folder browser is a dialog owned by the main dialog.
        CloseFolderBrowser(FolderBrowser(), IDCANCEL);
    } else if (command == "browse-ok") {
        HWND browser = FolderBrowser();
        // Wine's browser goes on filling its tree (and selecting in it) for a
        // while after it shows; a person would not click OK before it is done.
        Sleep(1000);
        WaitForInputIdle(Sfx.hProcess, WaitLimitMs);
        CloseFolderBrowser(browser, IDOK);
    } else if (command == "browse-text") {
        need(1);
        HWND browser = FolderBrowser();
        Search search{a[1], nullptr};
        EnumChildWindows(browser, MatchText, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) Fail("the folder browser does not show " + Quote(a[1]));
    } else if (command == "capture") {
        need(1);
        Sleep(300);
        CaptureWindow(CurrentDialog, a[1]);
    } else if (command == "capture-message") {
        need(1);
        HWND box = nullptr;
        for (DWORD waited = 0; (box = FindMessageBox("")) == nullptr; waited += PollMs) {
            if (!SfxRunning() || waited > WaitLimitMs) Fail("no message box to capture; visible:" + VisibleWindows());
            Sleep(PollMs);
        }
        Sleep(300);
        CaptureWindow(box, a[1]);
    } else if (command == "setenv") {
        need(2);
        SetEnvironmentVariableW(Wide(a[1]).c_str(), Wide(a[2]).c_str());
    } else if (command == "version-text") {
        need(3);
        const std::string text = VersionText(a[1], a[2]);
        if (text != a[3]) Fail("version text " + a[2] + " is " + Quote(text) + ", expected " + Quote(a[3]));
    } else if (command == "version-number") {
        need(3);
        const std::string number = VersionNumber(a[1], a[2] == "product");
        if (number != a[3]) Fail(a[2] + " version " + number + ", expected " + a[3]);
    } else if (command == "run-level") {
        need(2);
        const std::string level = RunLevel(a[1]);
        if (level != a[2]) Fail("run level " + level + ", expected " + a[2]);
    } else if (command == "exit") {
        need(1);
        ExpectExit(Number(a[1]));
    } else if (command == "suspend") {
        if (SuspendThread(Sfx.hThread) == static_cast<DWORD>(-1)) Fail("cannot suspend the SFX");
    } else if (command == "resume") {
        if (ResumeThread(Sfx.hThread) == static_cast<DWORD>(-1)) Fail("cannot resume the SFX");
    } else if (command == "touch") {
        need(1);
        const HANDLE file = CreateFileW(Wide(a[1]).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) Fail("cannot make " + a[1]);
        CloseHandle(file);
    } else if (command == "wait-file") {
        need(1);
        for (DWORD waited = 0; GetFileAttributesW(Wide(a[1]).c_str()) == INVALID_FILE_ATTRIBUTES; waited += PollMs) {
            if (waited > WaitLimitMs) Fail("no file " + a[1]);
            Sleep(PollMs);
        }
    } else if (command == "answer-all") {
        AnswerEveryBox();
    } else if (command == "patience") {
        need(1);
        MessageWaitMs = WaitLimitMs = static_cast<DWORD>(Number(a[1]) * 1000);
    } else if (command == "poll") {
        need(1);
        PollMs = static_cast<DWORD>(Number(a[1]));
        if (PollMs == 0) Fail("poll needs at least 1 ms");
    } else if (command == "lap") {
        need(1);
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        const double ms = 1000.0 * static_cast<double>(FoundTime.QuadPart - ActionTime.QuadPart) /
                          static_cast<double>(frequency.QuadPart);
        std::printf("%s %.0f\n", a[1].c_str(), ms);
    } else if (command == "sleep") {
        need(1);
        Sleep(static_cast<DWORD>(Number(a[1])));
    } else {
        Fail("unknown command " + Quote(command));
    }
}

}  // namespace

// ------------------------------------------------------ stand-in setup ----

std::wstring Marks() {
    wchar_t marks[MAX_PATH] = {};
    GetEnvironmentVariableW(L"SFX_MARKS", marks, MAX_PATH);
    return marks;
}

int Hold(const char* file) {
    const HANDLE held = CreateFileW(Wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 1;
    const std::wstring release = Marks() + L"\\release";
    for (int i = 0; i < 300 && GetFileAttributesW(release.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
    CloseHandle(held);
    return 0;
}

int Setup(int argc, char** argv) {
    if (argc < 4) return 2;
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    const std::wstring name = Marks() + L"\\" + Wide(argv[2]);
    FILE* out = _wfopen((name + L".txt").c_str(), L"wb");
    if (out == nullptr) return 2;
    std::fprintf(out, "%s\n%s\n", Utf8(folder).c_str(), Utf8(GetCommandLineW()).c_str());
    std::fclose(out);
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "wait") == 0) {
            for (int t = 0; t < 600 && GetFileAttributesW((name + L".go").c_str()) == INVALID_FILE_ATTRIBUTES; ++t)
                Sleep(100);
        } else if (std::strcmp(argv[i], "hold") == 0) {
            wchar_t self[MAX_PATH] = {};
            GetModuleFileNameW(nullptr, self, MAX_PATH);
            std::wstring line = L"\"" + std::wstring(self) + L"\" --hold \"" + folder + L"\\held\\data.bin\"";
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION holder{};
            if (!CreateProcessW(self, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &holder)) return 2;
            CloseHandle(holder.hThread);
            CloseHandle(holder.hProcess);
            // Until the file is open.
            Sleep(1000);
        }
    }
    return std::atoi(argv[3]);
}

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--setup") == 0) return Setup(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--hold") == 0) return Hold(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: sfxdriver SCRIPT\n");
        return 2;
    }
    FILE* script = std::fopen(argv[1], "rb");
    if (script == nullptr) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, script) != nullptr) {
        ++LineNumber;
        ScriptLine = line;
        while (!ScriptLine.empty() && (ScriptLine.back() == '\n' || ScriptLine.back() == '\r')) ScriptLine.pop_back();
        const std::vector<std::string> words = Split(ScriptLine);
        if (words.empty() || words[0][0] == '#') continue;
        Run(words);
    }
    std::fclose(script);
    if (Sfx.hProcess != nullptr && SfxRunning()) {
        LineNumber = 0;
        ScriptLine = "(end of script)";
        Fail("the SFX is still running; visible:" + VisibleWindows());
    }
    return 0;
}
