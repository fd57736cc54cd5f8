// The headless window layer: windows as objects, the messages of the stub's
// controls, dialogs made from the templates of ui/resources.rc, the posted
// message queue and message boxes. Modal dialogs are driven by the script of
// platform/posix/headless.h instead of a person.
#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/posix/posix_internal.h"
#include "platform/posix/window_internal.h"

#include "headless_templates.h"  // generated from ui/resources.rc

// A function-local static, so every call shares one state that is built on first use: the windows,
// the focus, the posted queue, the dialog script, the message box answers and the failures all
// live here.
HeadlessState& Headless() {
    static HeadlessState state;
    return state;
}

// A failure does not stop the caller: it is kept for later checks and echoed to stderr, and the
// caller goes on with a fallback value such as -1 or IDOK.
void RecordFailure(const std::string& what) {
    Headless().failures.push_back(what);
    std::fprintf(stderr, "headless window layer: %s\n", what.c_str());
}

namespace {

// Values under 0x10000 are integer resource identifiers carried in the pointer, as with
// MAKEINTRESOURCE. They are never taken for names, so they are never read as strings. Null is
// rejected as well.
bool IsResourceName(LPCSTR name) { return name != nullptr && reinterpret_cast<UINT_PTR>(name) >= 0x10000; }

// The match ignores case. Any other class becomes Other, and its messages go only to TextMessage.
WindowKind KindOfClass(const char* className) {
    if (strcasecmp(className, "EDIT") == 0) return WindowKind::Edit;
    if (strcasecmp(className, "BUTTON") == 0) return WindowKind::Button;
    if (strcasecmp(className, "STATIC") == 0) return WindowKind::Static;
    if (strcasecmp(className, "LISTBOX") == 0) return WindowKind::ListBox;
    return WindowKind::Other;
}

// Both the multiple-selection style and the extended-selection style allow LB_SETSEL and
// LB_GETSELCOUNT.
bool IsMultipleSelection(const Window* list) { return (list->style & (ListMultipleSel | ListExtendedSel)) != 0; }

// Copies a text into a caller's buffer of `size` bytes, cut to fit; returns the characters copied.
LRESULT CopyText(const std::string& text, char* buffer, std::size_t size) {
    // A size of zero writes nothing and returns 0. For example, "hello" with a size of 4 gives n =
    // 3, so the buffer holds "hel" and a terminator, and 3 is returned.
    if (buffer == nullptr || size == 0) return 0;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<LRESULT>(n);
}

// The text behaviour that every kind falls back to. WM_SETTEXT with a null lParam empties the
// text, and any message not handled returns 0.
LRESULT TextMessage(Window* window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT:
            window->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            return TRUE;
        case WM_GETTEXT:
            return CopyText(window->text, reinterpret_cast<char*>(lParam), wParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(window->text.size());
        default:
            return 0;
    }
}

// The length is read before the switch, so EM_SETSEL clamps against the current text. With a
// length of 5, EM_SETSEL(3, -1) selects 3..5. EM_SETSEL(7, 2) clamps the start to 5 and then
// swaps, giving 2..5. A start of -1 collapses the selection onto its end.
LRESULT EditMessage(Window* edit, UINT message, WPARAM wParam, LPARAM lParam) {
    const int length = static_cast<int>(edit->text.size());
    switch (message) {
        case WM_SETTEXT:
            TextMessage(edit, message, wParam, lParam);
            // Setting new text drops any old selection, which may lie beyond the new length.
            edit->selectionStart = edit->selectionEnd = 0;
            // A single-line field tells its dialog of every change, set text included.
            if (!(edit->style & EditMultiLine)) NotifyParent(edit, EditChange);
            return TRUE;
        case EM_SETSEL: {
            int start = static_cast<int>(wParam);
            int end = static_cast<int>(lParam);
            if (start == -1) {
                edit->selectionStart = edit->selectionEnd;
                return TRUE;
            }
            if (end < 0 || end > length) end = length;
            if (start > length) start = length;
            if (start > end) std::swap(start, end);
            edit->selectionStart = start;
            edit->selectionEnd = end;
            return TRUE;
        }
        case EM_LIMITTEXT:
            // A wParam of zero asks for the largest limit, 0x7FFFFFFE, and any other value is kept
            // as given.
            edit->limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(wParam);
            return 0;
        default:
            return TextMessage(edit, message, wParam, lParam);
    }
}

// The check state is stored as given, with no range check. BM_CLICK looks only at the button's own
// enabled and visible flags, not at its dialog's, and sends ButtonClicked to the dialog
// synchronously.
LRESULT ButtonMessage(Window* button, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case BM_SETCHECK:
            button->check = static_cast<int>(wParam);
            return 0;
        case BM_GETCHECK:
            return button->check;
        case BM_CLICK:
            if (button->enabled && button->visible) NotifyParent(button, ButtonClicked);
            return 0;
        default:
            return TextMessage(button, message, wParam, lParam);
    }
}

// count and row are taken before the switch. An unsorted LB_ADDSTRING therefore returns the old
// count, which is the index of the new last row. A sorted list returns whatever InsertRow gives.
LRESULT ListMessage(Window* list, UINT message, WPARAM wParam, LPARAM lParam) {
    SelectionRows& rows = list->rows;
    const int count = static_cast<int>(rows.rows.size());
    const int row = static_cast<int>(wParam);
    switch (message) {
        case LB_ADDSTRING: {
            const char* name = reinterpret_cast<const char*>(lParam);
            if (name == nullptr) return LB_ERR;
            if (list->style & ListSort) return InsertRow(rows, name);
            rows.rows.push_back(new SelectionRow{name, false, 0});
            return count;
        }
        case LB_RESETCONTENT:
            rows.ClearRows();
            return 0;
        // For LB_SETSEL the row comes in lParam and wParam is the select flag. Single-selection
        // lists refuse it with LB_ERR.
        case LB_SETSEL:
            if (!IsMultipleSelection(list)) return LB_ERR;
            return SetRowSelected(rows, static_cast<int>(lParam), wParam != 0) ? 0 : LB_ERR;
        case LB_GETSEL:
            if (row < 0 || row >= count) return LB_ERR;
            return rows.rows[static_cast<std::size_t>(row)]->selected ? 1 : 0;
        case LB_SETITEMDATA:
            if (row < 0 || row >= count) return LB_ERR;
            rows.rows[static_cast<std::size_t>(row)]->data = lParam;
            return TRUE;
        case LB_GETITEMDATA:
            if (row < 0 || row >= count) return LB_ERR;
            return rows.rows[static_cast<std::size_t>(row)]->data;
        case LB_GETTEXT:
            if (row < 0 || row >= count) return LB_ERR;
            // A size of -1 (the largest size_t) makes CopyText copy the whole name, so the
            // caller's buffer must hold LB_GETTEXTLEN plus one byte.
            return CopyText(rows.rows[static_cast<std::size_t>(row)]->name, reinterpret_cast<char*>(lParam),
                            static_cast<std::size_t>(-1));
        case LB_GETTEXTLEN:
            if (row < 0 || row >= count) return LB_ERR;
            return static_cast<LRESULT>(rows.rows[static_cast<std::size_t>(row)]->name.size());
        case LB_GETCOUNT:
            return count;
        case LB_GETSELCOUNT:
            return IsMultipleSelection(list) ? CountSelectedRows(rows) : LB_ERR;
        // wParam is the row that FindRowExact starts from, passed as given.
        case LB_FINDSTRINGEXACT: {
            const char* name = reinterpret_cast<const char*>(lParam);
            if (name == nullptr) return LB_ERR;
            const int found = FindRowExact(rows, row, name);
            return found < 0 ? LB_ERR : found;
        }
        default:
            return TextMessage(list, message, wParam, lParam);
    }
}

// Reached when the dialog has no procedure, or when its procedure returned zero. If there is no
// Cancel button, WM_CLOSE still sends the IDCANCEL command.
LRESULT DefaultDialogMessage(Window* dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        // As the platform's default: the close box is the Cancel command,
        // unless a Cancel button is there and disabled.
        Window* cancel = FindChild(dialog, IDCANCEL);
        if (cancel == nullptr || cancel->enabled)
            SendMessageA(AsHandle(dialog), WM_COMMAND, MAKEWPARAM(IDCANCEL, ButtonClicked),
                         reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    return TextMessage(dialog, message, wParam, lParam);
}

// Walks the parent chain up from window and counts the window itself as inside. A null window
// gives false, so an empty focus never matches.
bool IsInside(const Window* window, const Window* ancestor) {
    for (; window != nullptr; window = window->parent)
        if (window == ancestor) return true;
    return false;
}

// Looks only at the direct children, in template order, and takes the first one that has the tab
// stop style and is both visible and enabled.
Window* FirstTabStop(Window* dialog) {
    for (Window* child : dialog->children)
        if ((child->style & StyleTabStop) && child->visible && child->enabled) return child;
    return nullptr;
}

// The first scripted action for a template; a one-shot entry is taken off the script.
bool TakeScriptedAction(const std::string& templateName, headless::DialogAction& action) {
    auto& script = Headless().dialogScript;
    for (auto entry = script.begin(); entry != script.end(); ++entry) {
        if (strcasecmp(entry->templateName.c_str(), templateName.c_str()) != 0) continue;
        action = entry->action;
        if (!entry->everyTime) script.erase(entry);
        return true;
    }
    return false;
}

}  // namespace

// ------------------------------------------------------------ templates --
const HeadlessDialogTemplate* FindDialogTemplate(LPCSTR name) {
    // Integer identifiers never match, so only named templates are found. The search is linear and
    // ignores case.
    if (!IsResourceName(name)) return nullptr;
    for (const HeadlessDialogTemplate& dialogTemplate : HeadlessDialogTemplates)
        if (strcasecmp(dialogTemplate.name, name) == 0) return &dialogTemplate;
    return nullptr;
}

// HeadlessIconNames ends with a null entry, which stops the search.
bool IsIconResource(LPCSTR name) {
    if (!IsResourceName(name)) return false;
    for (const char* const* icon = HeadlessIconNames; *icon != nullptr; ++icon)
        if (strcasecmp(*icon, name) == 0) return true;
    return false;
}

// The layer's font has the base units 6 x 13 pixels: 4 horizontal and 8
// vertical dialog units per base unit, rounded as MulDiv rounds.
int DialogUnitsToPixelsX(int units) { return (units * 6 + (units >= 0 ? 2 : -2)) / 4; }
// Division truncates toward zero, so the sign-dependent bias rounds half away from zero. X(10) =
// (60+2)/4 = 15 and X(-10) = (-62)/4 = -15. Y(10) = (130+4)/8 = 16, and Y(12) = (156+4)/8 = 20,
// where 19.5 rounds up.
int DialogUnitsToPixelsY(int units) { return (units * 13 + (units >= 0 ? 4 : -4)) / 8; }

// -------------------------------------------------------------- windows --
Window* NewWindow() {
    // The state's list owns the window. DestroyWindowTree only marks a window dead and leaves it
    // in this list, so pointers held by the layer stay valid.
    Headless().windows.push_back(std::make_unique<Window>());
    return Headless().windows.back().get();
}

// A linear search by handle. The handle of a dead window gives null, so every call on it fails the
// way a call on an unknown handle does.
Window* AsWindow(HWND handle) {
    if (handle == nullptr) return nullptr;
    for (const auto& window : Headless().windows)
        if (AsHandle(window.get()) == handle) return window->alive ? window.get() : nullptr;
    return nullptr;
}

// Only the low 16 bits of the ids are compared, as the command's wParam carries them. An id of
// 0x10001 finds child 1, and -1 finds 0xFFFF. Only direct children are searched.
Window* FindChild(Window* dialog, int id) {
    if (dialog == nullptr) return nullptr;
    for (Window* child : dialog->children)
        if (static_cast<WORD>(child->id) == static_cast<WORD>(id)) return child;
    return nullptr;
}

// The WM_COMMAND is sent synchronously, so the parent's procedure runs before this returns. Its
// wParam packs the id in the low word and the code in the high word, and its lParam carries the
// control's handle. A top-level window notifies no one.
void NotifyParent(Window* control, WORD code) {
    if (control->parent == nullptr) return;
    SendMessageA(AsHandle(control->parent), WM_COMMAND, MAKEWPARAM(control->id, code),
                 reinterpret_cast<LPARAM>(AsHandle(control)));
}

// The children are iterated over a copy, because each child's destruction erases it from
// window->children. Children die before their parent. A second call on a dead window returns at
// once. The focus is cleared if it lay anywhere in the tree.
void DestroyWindowTree(Window* window) {
    if (window == nullptr || !window->alive) return;
    for (Window* child : std::vector<Window*>(window->children)) DestroyWindowTree(child);
    window->alive = false;
    window->visible = false;
    if (IsInside(Headless().focus, window)) Headless().focus = nullptr;
    if (window->parent != nullptr) {
        auto& siblings = window->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
}

// Builds the dialog, then its controls, then sends WM_INITDIALOG. The dialog becomes visible only
// after that, and only if its initialisation neither ended nor destroyed it.
Window* CreateDialogFromTemplate(const HeadlessDialogTemplate& dialogTemplate, HWND owner, DLGPROC proc,
                                 LPARAM initParam, bool modal) {
    Window* dialog = NewWindow();
    dialog->kind = WindowKind::Dialog;
    dialog->className = "#32770";
    dialog->templateName = dialogTemplate.name;
    dialog->text = dialogTemplate.caption;
    dialog->style = dialogTemplate.style;
    dialog->enabled = !(dialogTemplate.style & StyleDisabled);
    dialog->proc = proc;
    dialog->modal = modal;

    const int width = DialogUnitsToPixelsX(dialogTemplate.cx);
    const int height = DialogUnitsToPixelsY(dialogTemplate.cy);
    int x, y;
    // The centred case uses the full screen width but the work area height.
    if (dialogTemplate.style & StyleDsCenter) {
        // Centred on the work area, as the platform does for DS_CENTER.
        x = (ScreenPixelsX - width) / 2;
        y = (WorkAreaPixelsY - height) / 2;
    } else {
        const Window* ownerWindow = AsWindow(owner);
        // Without DS_CENTER, the template position is taken relative to the owner's top-left
        // corner. With no live owner it is used as screen coordinates.
        x = DialogUnitsToPixelsX(dialogTemplate.x) + (ownerWindow ? ownerWindow->rect.left : 0);
        y = DialogUnitsToPixelsY(dialogTemplate.y) + (ownerWindow ? ownerWindow->rect.top : 0);
    }
    dialog->rect = RECT{x, y, x + width, y + height};

    for (int i = 0; i < dialogTemplate.controlCount; ++i) {
        const HeadlessControlTemplate& item = dialogTemplate.controls[i];
        Window* control = NewWindow();
        control->kind = KindOfClass(item.className);
        control->className = item.className;
        control->id = item.id;
        control->text = item.text;
        control->style = item.style;
        // A control's visibility follows its own style bit at once, while the dialog's visibility
        // waits until it has been initialised.
        control->visible = (item.style & StyleVisible) != 0;
        control->enabled = !(item.style & StyleDisabled);
        const int left = DialogUnitsToPixelsX(item.x);
        const int top = DialogUnitsToPixelsY(item.y);
        // A control's rect is relative to its dialog. GetWindowRect adds the ancestors' offsets.
        control->rect = RECT{left, top, left + DialogUnitsToPixelsX(item.cx), top + DialogUnitsToPixelsY(item.cy)};
        control->parent = dialog;
        dialog->children.push_back(control);
    }

    Window* firstTabStop = FirstTabStop(dialog);
    // The first tab stop is found before WM_INITDIALOG and passed as its wParam. A dialog without
    // a procedure counts as returning TRUE.
    const INT_PTR setFocus = proc ? proc(AsHandle(dialog), WM_INITDIALOG,
                                         reinterpret_cast<WPARAM>(AsHandle(firstTabStop)), initParam)
                                  : TRUE;
    // A zero return means the procedure chose the focus itself. Both windows are checked again
    // because the procedure may have destroyed either of them.
    if (setFocus && dialog->alive && firstTabStop != nullptr && firstTabStop->alive) Headless().focus = firstTabStop;
    // A visible dialog shows once it is initialised.
    if (dialog->alive && !dialog->ended && (dialog->style & StyleVisible)) dialog->visible = true;
    return dialog;
}

// Every text in lParam is already UTF-8 here. A dialog procedure's nonzero result is returned as
// is. On zero, the default handling runs only if the procedure did not destroy the window.
LRESULT SendUtf8Message(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = AsWindow(handle);
    if (window == nullptr) return 0;
    switch (window->kind) {
        case WindowKind::Dialog:
            if (window->proc != nullptr) {
                const INT_PTR handled = window->proc(handle, message, wParam, lParam);
                if (handled) return handled;
                if (!AsWindow(handle)) return 0;
            }
            return DefaultDialogMessage(window, message, wParam, lParam);
        case WindowKind::Edit:
            return EditMessage(window, message, wParam, lParam);
        case WindowKind::Button:
            return ButtonMessage(window, message, wParam, lParam);
        case WindowKind::ListBox:
            return ListMessage(window, message, wParam, lParam);
        case WindowKind::FolderBrowser:
            return FolderBrowserMessage(window, message, wParam, lParam);
        default:
            return TextMessage(window, message, wParam, lParam);
    }
}

namespace {

// Texts of the 8-bit calls are in the ANSI code page, those of the wide calls
// in UTF-16; the windows keep UTF-8.
std::string Decode(const char* ansi) { return TextFromUtf16(CP_UTF8, Utf16FromText(CP_ACP, ansi)); }
std::string Decode(const WCHAR* wide) { return Utf8FromUtf16(wide); }
// The ANSI form passes through UTF-16 in both directions, so it relies on the code page
// conversions in TextFromUtf16 and Utf16FromText.
void Encode(const std::string& text, std::string& ansi) { ansi = TextFromUtf16(CP_ACP, Utf16FromText(CP_UTF8, text)); }
void Encode(const std::string& text, std::u16string& wide) { wide = Utf16FromText(CP_UTF8, text); }

// The whole text that a reading message asks for; false when the window has
// none of that kind (no such row).
bool ReadMessageText(const Window* window, UINT message, WPARAM wParam, std::string& text) {
    if (message == WM_GETTEXT || message == WM_GETTEXTLENGTH) {
        text = window->text;
        return true;
    }
    if (window->kind != WindowKind::ListBox) return false;
    const int row = static_cast<int>(wParam);
    if (row < 0 || row >= static_cast<int>(window->rows.rows.size())) return false;
    text = window->rows.rows[static_cast<std::size_t>(row)]->name;
    return true;
}

// A message in the text form of the call (Unit: char for the 8-bit calls,
// WCHAR for the wide ones), handled on the windows' UTF-8.
template <class Unit>
LRESULT SendInForm(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    const Window* window = AsWindow(handle);
    if (window == nullptr) return 0;
    switch (message) {
        case WM_SETTEXT:
        case LB_ADDSTRING:
        case LB_FINDSTRINGEXACT: {
            // A null text goes on unchanged. WM_SETTEXT then empties the text, and the list
            // messages return LB_ERR.
            if (lParam == 0) break;
            const std::string text = Decode(reinterpret_cast<const Unit*>(lParam));
            return SendUtf8Message(handle, message, wParam, reinterpret_cast<LPARAM>(text.c_str()));
        }
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
        case LB_GETTEXT:
        case LB_GETTEXTLEN: {
            std::string text;
            if (!ReadMessageText(window, message, wParam, text)) break;
            std::basic_string<Unit> encoded;
            Encode(text, encoded);
            if (message == WM_GETTEXTLENGTH || message == LB_GETTEXTLEN) return static_cast<LRESULT>(encoded.size());
            Unit* buffer = reinterpret_cast<Unit*>(lParam);
            // A list row is copied whole: its caller has asked for its length first.
            const std::size_t size = message == WM_GETTEXT ? wParam : encoded.size() + 1;
            if (buffer == nullptr || size == 0) return 0;
            const std::size_t n = std::min(encoded.size(), size - 1);
            std::copy(encoded.begin(), encoded.begin() + static_cast<std::ptrdiff_t>(n), buffer);
            buffer[n] = 0;
            return static_cast<LRESULT>(n);
        }
        default:
            break;
    }
    return SendUtf8Message(handle, message, wParam, lParam);
}

}  // namespace

// Both forms meet in SendUtf8Message, so the code of the controls and the dialog procedures only
// ever sees UTF-8.
LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendInForm<char>(handle, message, wParam, lParam);
}

LRESULT SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendInForm<WCHAR>(handle, message, wParam, lParam);
}

// -------------------------------------------------------------- dialogs --
INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC dialogProc, LPARAM initParam) {
    // A modal run with no message loop of its own. It creates the dialog, disables the owner, runs
    // one scripted action and pumps the posted queue until the dialog ends. It then records a
    // failure if the dialog is still open, destroys the dialog and enables the owner again.
    const HeadlessDialogTemplate* dialogTemplate = FindDialogTemplate(templateName);
    if (dialogTemplate == nullptr) {
        // An integer identifier cannot be read as a string, so "#" stands in its place in the
        // message.
        RecordFailure(std::string("no dialog template ") + (IsResourceName(templateName) ? templateName : "#"));
        return -1;
    }
    // Every dialog whose template is found is recorded, even one that its initialisation ends at
    // once.
    Headless().dialogsOpened.push_back(dialogTemplate->name);
    Window* dialog = CreateDialogFromTemplate(*dialogTemplate, owner, dialogProc, initParam, true);
    const HWND handle = AsHandle(dialog);

    // The owner takes no input while its modal dialog is open.
    Window* ownerWindow = AsWindow(owner);
    // The owner is enabled again only if it was enabled before, so an owner that was already
    // disabled stays disabled.
    const bool ownerWasEnabled = ownerWindow != nullptr && ownerWindow->enabled;
    if (ownerWasEnabled) EnableWindow(owner, FALSE);

    // Initialisation may already have called EndDialog or DestroyWindow. In that case no script
    // entry is taken.
    if (dialog->alive && !dialog->ended) {
        headless::DialogAction action;
        const bool scripted = TakeScriptedAction(dialogTemplate->name, action);
        if (scripted) {
            action(handle);
            MSG message;
            // Posted messages for any window are dispatched, and the loop stops once the dialog
            // has ended or been destroyed, or once the queue is empty. Each peek also runs the
            // peek observer.
            while (AsWindow(handle) && !dialog->ended && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&message);
        }
        // The dialog is forced to end with -1, so the caller gets the failure value instead of a
        // dialog left open.
        if (dialog->alive && !dialog->ended) {
            RecordFailure(std::string("modal dialog ") + dialogTemplate->name +
                          (scripted ? " is still open after its scripted action" : " has no scripted action left"));
            dialog->ended = true;
            dialog->result = -1;
        }
    }
    // The result is read before destruction. The Window object remains valid afterwards because
    // the state still owns it.
    const INT_PTR result = dialog->result;
    DestroyWindowTree(dialog);
    if (ownerWasEnabled && AsWindow(owner)) EnableWindow(owner, TRUE);
    return result;
}

// An integer identifier passes through unchanged. A name is converted to UTF-8, and the temporary
// string lives until the call returns.
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC dialogProc, LPARAM initParam) {
    if (reinterpret_cast<UINT_PTR>(templateName) < 0x10000)
        return DialogBoxParamA(instance, reinterpret_cast<LPCSTR>(templateName), owner, dialogProc, initParam);
    return DialogBoxParamA(instance, Utf8FromUtf16(templateName).c_str(), owner, dialogProc, initParam);
}

// Modeless. A missing template returns null without recording a failure. Null is also returned if
// initialisation destroyed the dialog, but a dialog that ended during initialisation is still
// returned.
HWND CreateDialogParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC dialogProc, LPARAM initParam) {
    const HeadlessDialogTemplate* dialogTemplate = FindDialogTemplate(templateName);
    if (dialogTemplate == nullptr) return nullptr;
    Window* dialog = CreateDialogFromTemplate(*dialogTemplate, owner, dialogProc, initParam, false);
    return dialog->alive ? AsHandle(dialog) : nullptr;
}

// Only marks the dialog: DialogBoxParamA destroys it afterwards. A modeless dialog that is ended
// here stays alive, hidden.
BOOL EndDialog(HWND handle, INT_PTR result) {
    Window* dialog = AsWindow(handle);
    if (dialog == nullptr || dialog->kind != WindowKind::Dialog) return FALSE;
    dialog->ended = true;
    dialog->result = result;
    dialog->visible = false;
    return TRUE;
}

// The id is matched on its low 16 bits, through FindChild.
HWND GetDlgItem(HWND dialog, int id) { return AsHandle(FindChild(AsWindow(dialog), id)); }

int GetDlgCtrlID(HWND handle) {
    const Window* window = AsWindow(handle);
    return window ? window->id : 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

// A missing control still gets its buffer emptied. A negative maxCount becomes 0, so nothing is
// written and 0 is returned.
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int maxCount) {
    const HWND item = GetDlgItem(dialog, id);
    if (item == nullptr) {
        if (text != nullptr && maxCount > 0) text[0] = 0;
        return 0;
    }
    return static_cast<UINT>(
        SendMessageW(item, WM_GETTEXT, static_cast<WPARAM>(maxCount < 0 ? 0 : maxCount), reinterpret_cast<LPARAM>(text)));
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    const HWND item = GetDlgItem(dialog, id);
    // A null text reaches WM_SETTEXT unchanged and empties the control.
    return item ? static_cast<BOOL>(SendMessageW(item, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text))) : FALSE;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    return AsWindow(window) ? static_cast<BOOL>(SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)))
                            : FALSE;
}

// Same as GetDlgItemTextW, but for the window itself: an unknown handle empties the buffer and
// returns 0.
int GetWindowTextW(HWND window, LPWSTR text, int maxCount) {
    if (!AsWindow(window)) {
        if (text != nullptr && maxCount > 0) text[0] = 0;
        return 0;
    }
    return static_cast<int>(
        SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(maxCount < 0 ? 0 : maxCount), reinterpret_cast<LPARAM>(text)));
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount) {
    const HWND item = GetDlgItem(dialog, id);
    if (item == nullptr) {
        // The ANSI form of GetDlgItemTextW. Lengths count bytes in the ANSI code page.
        if (text != nullptr && maxCount > 0) text[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(
        SendMessageA(item, WM_GETTEXT, static_cast<WPARAM>(maxCount < 0 ? 0 : maxCount), reinterpret_cast<LPARAM>(text)));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    const HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<BOOL>(SendMessageA(item, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text))) : FALSE;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    return AsWindow(window) ? static_cast<BOOL>(SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)))
                            : FALSE;
}

int GetWindowTextA(HWND window, LPSTR text, int maxCount) {
    if (!AsWindow(window)) {
        if (text != nullptr && maxCount > 0) text[0] = '\0';
        return 0;
    }
    return static_cast<int>(
        SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(maxCount < 0 ? 0 : maxCount), reinterpret_cast<LPARAM>(text)));
}

// ----------------------------------------------------- state and place --
BOOL ShowWindow(HWND handle, int command) {
    // Any command other than SW_HIDE shows the window. The return value is the window's own
    // previous flag, not its ancestors'.
    Window* window = AsWindow(handle);
    if (window == nullptr) return FALSE;
    const BOOL wasVisible = window->visible;
    window->visible = command != SW_HIDE;
    return wasVisible;
}

BOOL IsWindowVisible(HWND handle) {
    // The window and every ancestor must be visible. The last check makes an unknown handle FALSE,
    // since the loop does not run for it.
    for (const Window* window = AsWindow(handle); window != nullptr; window = window->parent)
        if (!window->visible) return FALSE;
    return AsWindow(handle) != nullptr;
}

// Returns whether the window was disabled before the call. Disabling drops the focus if it lies in
// this window or in any of its descendants.
BOOL EnableWindow(HWND handle, BOOL enable) {
    Window* window = AsWindow(handle);
    if (window == nullptr) return FALSE;
    const BOOL wasDisabled = !window->enabled;
    window->enabled = enable != FALSE;
    // A window that is disabled loses the keyboard focus.
    if (!enable && IsInside(Headless().focus, window)) Headless().focus = nullptr;
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND handle) {
    const Window* window = AsWindow(handle);
    return window != nullptr && window->enabled;
}

BOOL DestroyWindow(HWND handle) {
    Window* window = AsWindow(handle);
    if (window == nullptr) return FALSE;
    // A modal dialog is not destroyed here. DialogBoxParamA's loop sees ended, stops and destroys
    // it, returning whatever result was set before.
    if (window->modal) {
        // A modal dialog ends through EndDialog; destroying it ends its loop.
        window->ended = true;
        return TRUE;
    }
    DestroyWindowTree(window);
    return TRUE;
}

BOOL IsWindow(HWND handle) { return AsWindow(handle) != nullptr; }

// Nothing is checked, so an unknown handle clears the focus. The previous focus is returned either
// way.
HWND SetFocus(HWND handle) {
    const HWND previous = AsHandle(Headless().focus);
    Headless().focus = AsWindow(handle);
    return previous;
}

HWND GetFocus() { return AsHandle(Headless().focus); }

// Adds each ancestor's left and top to the rect. For example, a control at (15,16) inside a dialog
// at (100,50) reports (115,66).
BOOL GetWindowRect(HWND handle, LPRECT rect) {
    const Window* window = AsWindow(handle);
    if (window == nullptr || rect == nullptr) return FALSE;
    *rect = window->rect;
    for (const Window* parent = window->parent; parent != nullptr; parent = parent->parent) {
        rect->left += parent->rect.left;
        rect->right += parent->rect.left;
        rect->top += parent->rect.top;
        rect->bottom += parent->rect.top;
    }
    return TRUE;
}

// SWP_NOSIZE keeps the width and height, and SWP_NOMOVE keeps the position. The insert-after
// handle is ignored, and a z-order change is only counted. Given (10,10,110,60) with SWP_NOSIZE
// and x=30, y=40, the rect becomes (30,40,130,90).
BOOL SetWindowPos(HWND handle, HWND, int x, int y, int cx, int cy, UINT flags) {
    Window* window = AsWindow(handle);
    if (window == nullptr) return FALSE;
    RECT& rect = window->rect;
    const LONG width = (flags & SWP_NOSIZE) ? rect.right - rect.left : cx;
    const LONG height = (flags & SWP_NOSIZE) ? rect.bottom - rect.top : cy;
    if (!(flags & SWP_NOMOVE)) {
        rect.left = x;
        rect.top = y;
    }
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    if (!(flags & SWP_NOZORDER)) ++Headless().zOrderChanges;
    return TRUE;
}

// Only the screen size is known, and every other index gives 0.
int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN: return ScreenPixelsX;
        case SM_CYSCREEN: return ScreenPixelsY;
        default: return 0;
    }
}

HICON LoadIconA(HINSTANCE, LPCSTR iconName) {
    // IsIconResource has already found the name, so the search below always stops within the list.
    // For example, index 2 gives the handle 0x7108.
    if (!IsIconResource(iconName)) return nullptr;
    // A small handle value, so that it survives the 32-bit class long.
    std::size_t index = 0;
    while (strcasecmp(HeadlessIconNames[index], iconName) != 0) ++index;
    return reinterpret_cast<HICON>(static_cast<UINT_PTR>(0x7100 + 4 * index));
}

int LoadStringW(HINSTANCE, UINT id, LPWSTR buffer, int bufferMax) {
    const auto found = Headless().strings.find(id);
    // A missing string, a null buffer or a bufferMax of zero or less returns 0 and writes nothing.
    // Longer texts are cut to bufferMax - 1 UTF-16 units.
    if (found == Headless().strings.end() || buffer == nullptr || bufferMax <= 0) return 0;
    std::u16string wide;
    Encode(found->second, wide);
    const std::size_t length = std::min(wide.size(), static_cast<std::size_t>(bufferMax - 1));
    for (std::size_t i = 0; i < length; ++i) buffer[i] = wide[i];
    buffer[length] = 0;
    return static_cast<int>(length);
}

DWORD SetClassLongA(HWND handle, int index, LONG newLong) {
    const Window* window = AsWindow(handle);
    // One icon is shared by all dialogs, as a class value. Only GCL_HICON on a live dialog is
    // accepted, and the previous value is returned.
    if (window == nullptr || window->kind != WindowKind::Dialog || index != GCL_HICON) return 0;
    const DWORD previous = static_cast<DWORD>(Headless().dialogClassIcon);
    Headless().dialogClassIcon = newLong;
    return previous;
}

// ------------------------------------------------------------- messages --
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
    // The observer runs before the queue is looked at, so a message it posts can be returned by
    // this same call. Zero for both filters means any message, and the range is inclusive. The
    // first match in posting order wins, and the message is copied before it is erased.
    if (Headless().peekObserver) Headless().peekObserver();
    auto& queue = Headless().posted;
    for (auto posted = queue.begin(); posted != queue.end(); ++posted) {
        if (window != nullptr && posted->window != window) continue;
        if ((filterMin != 0 || filterMax != 0) && (posted->message < filterMin || posted->message > filterMax)) continue;
        if (msg != nullptr) *msg = MSG{posted->window, posted->message, posted->wParam, posted->lParam, 0, POINT{0, 0}};
        if (removeMessage & PM_REMOVE) queue.erase(posted);
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }  // no keyboard messages are ever queued

// Never claims a message, so a caller's loop dispatches every message itself.
BOOL IsDialogMessageA(HWND, LPMSG) { return FALSE; }

// The buffer is taken to hold 1024 bytes, the limit known for wsprintf. The return value is
// vsnprintf's, which on overflow is the length that would have been written.
int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, 1024, format, arguments);
    va_end(arguments);
    return length;
}

LRESULT DispatchMessageA(const MSG* msg) {
    // Dead targets are dropped. So is a message posted with a null window, since AsWindow gives
    // null for it.
    if (msg == nullptr || !AsWindow(msg->hwnd)) return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// No text travels through the queue, so both forms of a message are the same.
BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
    return PeekMessageA(msg, window, filterMin, filterMax, removeMessage);
}

LRESULT DispatchMessageW(const MSG* msg) { return DispatchMessageA(msg); }

BOOL IsDialogMessageW(HWND dialog, LPMSG msg) { return IsDialogMessageA(dialog, msg); }

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window is queued, but an unknown or dead handle is refused. Only the handle, the
    // message and the two parameters are kept, so the queue copies no text.
    if (window != nullptr && !AsWindow(window)) return FALSE;
    Headless().posted.push_back(HeadlessState::Posted{window, message, wParam, lParam});
    return TRUE;
}

// -------------------------------------------------------- message boxes --
namespace {

// Every box is recorded, optionally echoed, and passed to the observer before it is answered. An
// empty answer list means IDOK. A scripted answer is taken even when it is refused: IDCANCEL
// counts only when the button set in the low four bits is MB_OKCANCEL. For example, MB_OK |
// MB_ICONERROR gives MB_OK, so a Cancel answer becomes IDOK and a failure.
int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    headless::MessageBoxRecord record{owner, text, caption, type};
    Headless().messageBoxes.push_back(record);
    if (Headless().echoMessageBoxes) std::fprintf(stderr, "[%s] %s\n", record.caption.c_str(), record.text.c_str());
    if (Headless().messageBoxObserver) Headless().messageBoxObserver(record);
    std::deque<int>& answers = Headless().messageBoxAnswers;
    if (answers.empty()) return IDOK;
    const int answer = answers.front();
    answers.pop_front();
    if (answer == IDCANCEL && (type & 0xFu) != MB_OKCANCEL) {
        RecordFailure("a message box without Cancel was to be answered Cancel: " + text);
        return IDOK;
    }
    return answer;
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // A null caption shows as "Error", as on the platform, and a null text as empty. Both are
    // decoded from the ANSI code page.
    return ShowMessageBox(owner, text ? Decode(text) : "", caption ? Decode(caption) : "Error", type);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    // The wide form decodes UTF-16 and shares the same defaults and answers.
    return ShowMessageBox(owner, text ? Decode(text) : "", caption ? Decode(caption) : "Error", type);
}
