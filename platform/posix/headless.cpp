// The test-facing side of the headless window layer: records, the script
// and the actions of a person.
#include "platform/posix/headless.h"

#include <strings.h>

#include "platform/posix/posix_internal.h"
#include "platform/posix/window_internal.h"

namespace headless {

namespace {

// A window counts as shown only when it and every parent up the chain are visible; a null window
// ends the walk at once and counts as shown.
bool IsShown(const Window* window) {
    for (; window != nullptr; window = window->parent)
        if (!window->visible) return false;
    return true;
}

// A control a person can reach: it and its dialog are shown and enabled.
Window* Reachable(HWND dialog, int id) {
    Window* dialogWindow = AsWindow(dialog);
    Window* control = FindChild(dialogWindow, id);
    // Enabled is checked on the control and the dialog only, not on any parent between them, while
    // visibility is checked on the whole chain through IsShown.
    if (control == nullptr || !dialogWindow->enabled || !control->enabled || !IsShown(control)) return nullptr;
    return control;
}

// Only the dialog's own flags are checked: it must be a dialog, enabled and visible, whatever its
// parents are.
Window* ReachableDialog(HWND dialog) {
    Window* window = AsWindow(dialog);
    return (window != nullptr && window->kind == WindowKind::Dialog && window->enabled && window->visible) ? window
                                                                                                         : nullptr;
}

// Any button whose type field, masked from the style, is at or below ButtonDefPush counts as a
// push button; check boxes and other types sit above it.
bool IsPushButton(const Window* window) {
    return window != nullptr && window->kind == WindowKind::Button && (window->style & ButtonTypeMask) <= ButtonDefPush;
}

void SendCommand(Window* dialog, int id, Window* control) {
    // SendMessageA delivers the command at once: the id goes in the low word, ButtonClicked in the
    // high word, and the control's handle goes in lParam.
    SendMessageA(AsHandle(dialog), WM_COMMAND, MAKEWPARAM(id, ButtonClicked), reinterpret_cast<LPARAM>(AsHandle(control)));
}

}  // namespace

void Reset() {
    HeadlessState& state = Headless();
    state.windows.clear();
    state.focus = nullptr;
    state.dialogClassIcon = 0;
    state.posted.clear();
    state.messageBoxes.clear();
    state.shellCalls.clear();
    state.browseCalls.clear();
    state.failures.clear();
    state.dialogsOpened.clear();
    state.echoMessageBoxes = false;
    state.messageBoxObserver = nullptr;
    state.messageBoxAnswers.clear();
    state.peekObserver = nullptr;
    // A step of 0 gives GetTickCount its real clock back, as the header promises for a reset.
    SetTickCountStepForTesting(0);
    state.dialogScript.clear();
    state.browseAnswers.clear();
    FreeItemLists();
    state.loadedLibraries = 0;
    // 42 is above 32, so ShellExecuteA again reports a started program until AnswerShellExecute
    // changes it.
    state.shellExecuteResult = 42;
    state.program = nullptr;
    state.zOrderChanges = 0;
    state.strings.clear();
}

const std::vector<MessageBoxRecord>& MessageBoxes() { return Headless().messageBoxes; }
const std::vector<ShellExecuteRecord>& ShellCalls() { return Headless().shellCalls; }
const std::vector<BrowseRecord>& BrowseCalls() { return Headless().browseCalls; }
const std::vector<std::string>& Failures() { return Headless().failures; }
const std::vector<std::string>& DialogsOpened() { return Headless().dialogsOpened; }
void EchoMessageBoxes(bool on) { Headless().echoMessageBoxes = on; }
void WhenMessageBoxShows(std::function<void(const MessageBoxRecord&)> observer) {
    Headless().messageBoxObserver = std::move(observer);
}
void AnswerNextMessageBox(int button) { Headless().messageBoxAnswers.push_back(button); }
void WhenMessagesArePeeked(std::function<void()> observer) { Headless().peekObserver = std::move(observer); }
int LoadedLibraries() { return Headless().loadedLibraries; }
// Counts the item lists still held in the state; FreeItemLists in Reset empties them.
int UnfreedItemLists() { return static_cast<int>(Headless().itemLists.size()); }
int ZOrderChanges() { return Headless().zOrderChanges; }
void SetStringResource(UINT id, const std::string& text) { Headless().strings[id] = text; }
// The stored icon value goes back to a handle through UINT_PTR, so the width of the stored field
// does not matter.
HICON DialogClassIcon() { return reinterpret_cast<HICON>(static_cast<UINT_PTR>(Headless().dialogClassIcon)); }

void WhenDialogOpens(const std::string& templateName, DialogAction action, bool everyTime) {
    // Each call appends, so actions for one template serve its dialogs in the order they were
    // queued; the everyTime flag travels with its entry.
    Headless().dialogScript.push_back(HeadlessState::ScriptedDialog{templateName, std::move(action), everyTime});
}
void AnswerShellExecute(int result) { Headless().shellExecuteResult = result; }
void WhenProgramRuns(std::function<DWORD(const ShellExecuteRecord&)> program) {
    Headless().program = std::move(program);
}
void AnswerBrowse(const std::string& path) { Headless().browseAnswers.push_back({false, path}); }
// A cancel is queued as the pair {true, empty path}, and a chosen path as {false, path}, in one
// queue, so answers are used in call order.
void CancelBrowse() { Headless().browseAnswers.push_back({true, std::string()}); }

HWND FindDialog(const std::string& templateName) {
    const auto& windows = Headless().windows;
    // The walk runs from the back, so the most recently made live dialog wins. Windows that are no
    // longer alive are skipped. Template names compare without regard to letter case.
    for (auto window = windows.rbegin(); window != windows.rend(); ++window)
        if ((*window)->alive && (*window)->kind == WindowKind::Dialog &&
            strcasecmp((*window)->templateName.c_str(), templateName.c_str()) == 0)
            return AsHandle(window->get());
    return nullptr;
}

HWND FindWindowByCaption(const std::string& caption) {
    const auto& windows = Headless().windows;
    for (auto window = windows.rbegin(); window != windows.rend(); ++window)
        if ((*window)->alive && (*window)->parent == nullptr && (*window)->text == caption) return AsHandle(window->get());
    return nullptr;
}

std::string TemplateOf(HWND dialog) {
    const Window* window = AsWindow(dialog);
    // A handle that maps to no window gives an empty string.
    return window ? window->templateName : std::string();
}

std::string TextOf(HWND handle) {
    const Window* window = AsWindow(handle);
    return window ? window->text : std::string();
}

std::string ItemText(HWND dialog, int id) { return TextOf(GetDlgItem(dialog, id)); }

bool IsItemVisible(HWND dialog, int id) {
    // Only the control's own flag is read, not its parents' or its dialog's, unlike the checks
    // that Click and the other actions make.
    const Window* control = FindChild(AsWindow(dialog), id);
    return control != nullptr && control->visible;
}

bool IsItemEnabled(HWND dialog, int id) {
    const Window* control = FindChild(AsWindow(dialog), id);
    return control != nullptr && control->enabled;
}

std::pair<int, int> Selection(HWND edit) {
    const Window* window = AsWindow(edit);
    // A handle that maps to no window gives {0, 0}.
    return window ? std::make_pair(window->selectionStart, window->selectionEnd) : std::make_pair(0, 0);
}

int TextLimit(HWND edit) {
    const Window* window = AsWindow(edit);
    return window ? window->limit : 0;
}

std::vector<Row> Rows(HWND dialog, int listId) {
    std::vector<Row> rows;
    const Window* list = FindChild(AsWindow(dialog), listId);
    if (list != nullptr)
        for (const auto& row : list->rows.rows) rows.push_back(Row{row->name, row->selected});
    return rows;
}

RECT WindowRect(HWND window) {
    // Zero-initialised, so fields that GetWindowRect leaves unset read as 0.
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

int ScreenWidth() { return ScreenPixelsX; }
int ScreenHeight() { return ScreenPixelsY; }
int WorkAreaHeight() { return WorkAreaPixelsY; }
int PixelsX(int dialogUnits) { return DialogUnitsToPixelsX(dialogUnits); }
int PixelsY(int dialogUnits) { return DialogUnitsToPixelsY(dialogUnits); }

bool Click(HWND dialog, int id) {
    Window* control = Reachable(dialog, id);
    if (control == nullptr) return false;
    switch (control->kind) {
        case WindowKind::Button:
            // The focus moves before the check toggles and the dialog is notified, so the dialog's
            // handler sees the button focused.
            Headless().focus = control;
            if ((control->style & ButtonTypeMask) == ButtonAutoCheck)
                control->check = control->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
            NotifyParent(control, ButtonClicked);
            return true;
        case WindowKind::Edit:
        case WindowKind::ListBox:
            Headless().focus = control;
            return true;
        // Other control kinds do nothing on a click but still report that the person could click.
        default:
            return true;
    }
}

bool ToggleRow(HWND dialog, int listId, int row) {
    Window* list = Reachable(dialog, listId);
    // Only list boxes with a multiple or extended selection style take a toggle; a
    // single-selection list answers false.
    if (list == nullptr || list->kind != WindowKind::ListBox || !(list->style & (ListMultipleSel | ListExtendedSel)))
        return false;
    // For example, with 3 rows, row 3 or row -1 answers false and nothing changes.
    if (row < 0 || row >= static_cast<int>(list->rows.rows.size())) return false;
    SelectionRow& target = *list->rows.rows[static_cast<std::size_t>(row)];
    target.selected = !target.selected;
    Headless().focus = list;
    if (list->style & ListNotify) NotifyParent(list, ListSelectionChange);
    return true;
}

bool Type(HWND dialog, int id, const std::string& text) {
    Window* edit = Reachable(dialog, id);
    if (edit == nullptr || edit->kind != WindowKind::Edit) return false;
    // The focus moves before the read-only test, so clicking into a read-only field still focuses
    // it while answering false.
    Headless().focus = edit;
    if (edit->style & EditReadOnly) return false;
    std::string& content = edit->text;
    const std::size_t start = static_cast<std::size_t>(edit->selectionStart);
    const std::size_t end = static_cast<std::size_t>(edit->selectionEnd);
    // The limit counts UTF-16 units, as the platform's field does; typing
    // stops before the first character that would pass it.
    const std::size_t kept = Utf16FromText(CP_UTF8, content.substr(0, start) + content.substr(end)).size();
    std::size_t units = kept, cut = 0;
    while (cut < text.size()) {
        std::size_t next = cut + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        const std::size_t characterUnits = Utf16FromText(CP_UTF8, text.substr(cut, next - cut)).size();
        if (units + characterUnits > static_cast<std::size_t>(edit->limit)) break;
        units += characterUnits;
        cut = next;
    }
    const std::string typed = text.substr(0, cut);
    content = content.substr(0, start) + typed + content.substr(end);
    // Selection offsets are byte offsets here, so the caret lands after the typed bytes.
    edit->selectionStart = edit->selectionEnd = static_cast<int>(start + typed.size());
    // The change notification goes out even when nothing fit and the content is unchanged.
    NotifyParent(edit, EditChange);
    return true;
}

bool PressEnter(HWND dialog) {
    Window* dialogWindow = ReachableDialog(dialog);
    if (dialogWindow == nullptr) return false;
    // A focused push button takes the Enter key; otherwise the default button does.
    Window* button = Headless().focus;
    // A focused push button takes Enter only when it is a direct child of this dialog.
    if (!IsPushButton(button) || button->parent != dialogWindow) {
        button = nullptr;
        for (Window* child : dialogWindow->children)
            if (child->kind == WindowKind::Button && (child->style & ButtonTypeMask) == ButtonDefPush) button = child;
    }
    if (button != nullptr && (!button->enabled || !button->visible)) return false;
    // With no button found, IDOK is sent with no control handle.
    SendCommand(dialogWindow, button ? button->id : IDOK, button);
    return true;
}

bool PressEscape(HWND dialog) {
    Window* dialogWindow = ReachableDialog(dialog);
    if (dialogWindow == nullptr) return false;
    Window* cancel = FindChild(dialogWindow, IDCANCEL);
    // A missing IDCANCEL button does not block Escape; only a present, disabled one does, and its
    // visibility is not checked.
    if (cancel != nullptr && !cancel->enabled) return false;
    SendCommand(dialogWindow, IDCANCEL, cancel);
    return true;
}

bool PressCloseBox(HWND dialog) {
    Window* dialogWindow = ReachableDialog(dialog);
    // The close box sends WM_CLOSE rather than a command; the dialog's own handling of that
    // message decides what follows.
    if (dialogWindow == nullptr || !(dialogWindow->style & StyleSysMenu)) return false;
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    return true;
}

}  // namespace headless
