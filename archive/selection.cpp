// The SelectionList over a list-box control (sorted, multiple selection).
#include "archive/selection.h"

#include "runtime/wide_text.h"

int CurrentRow = -1;

void Clear(HWND list) { SendMessageW(list, LB_RESETCONTENT, 0, 0); }

namespace {

// A list-box message that carries a name.
LRESULT SendName(HWND list, UINT message, WPARAM wParam, const String& name) {
    return SendMessageW(list, message, wParam, WideText(name).AsParam());
}

}  // namespace

void AddName(HWND list, const String& name) { SendName(list, LB_ADDSTRING, 0, name); }

int Count(HWND list) { return static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)); }

void SelectAll(HWND list) { SendMessageW(list, LB_SETSEL, TRUE, -1); }

void ResetCurrentRow() { CurrentRow = -1; }

bool IsNameSelected(HWND list, const String& name) {
    // Searching on from the last hit maps equal names to successive rows and
    // makes an archive stored in sorted order hit at the first step.
    CurrentRow = static_cast<int>(SendName(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(CurrentRow), name));
    if (CurrentRow < 0) CurrentRow = -1;
    return SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(CurrentRow), 0) > 0;
}

void DeselectCurrent(HWND list) { SendMessageW(list, LB_SETSEL, FALSE, CurrentRow); }

int CountSelected(HWND list) {
    const LRESULT count = SendMessageW(list, LB_GETSELCOUNT, 0, 0);
    return count > 0 ? static_cast<int>(count) : 0;
}
