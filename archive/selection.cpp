// The SelectionList over a list-box control (sorted, multiple selection).
#include "archive/selection.h"

#include "runtime/heap.h"
#include "runtime/wide_text.h"

int CurrentRow = -1;

void Clear(HWND list) { SendMessageW(list, LB_RESETCONTENT, 0, 0); }

namespace {

// A list-box message that carries a name.
LRESULT SendName(HWND list, UINT message, WPARAM wParam, const String& name) {
    return SendMessageW(list, message, wParam, WideText(name).AsParam());
}

}  // namespace

void AddName(HWND list, const String& name, int entry) {
    const LRESULT row = SendName(list, LB_ADDSTRING, 0, name);
    // A row the control refused is simply absent: its entry reads as not selected.
    if (row >= 0) SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(row), entry);
}

int Count(HWND list) { return static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)); }

void SelectAll(HWND list) { SendMessageW(list, LB_SETSEL, TRUE, -1); }

void ResetCurrentRow() { CurrentRow = -1; }

void DeselectCurrent(HWND list) { SendMessageW(list, LB_SETSEL, FALSE, CurrentRow); }

int CountSelected(HWND list) {
    const LRESULT count = SendMessageW(list, LB_GETSELCOUNT, 0, 0);
    return count > 0 ? static_cast<int>(count) : 0;
}

RowsByEntry::RowsByEntry(HWND list) : list_(list), rows_(nullptr), count_(0) {
    const int rows = Count(list);
    for (int row = 0; row < rows; ++row) {
        const int entry = static_cast<int>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
        if (entry >= count_) count_ = entry + 1;
    }
    rows_ = static_cast<int*>(GetMem(static_cast<std::size_t>(count_) * sizeof(int)));
    for (int entry = 0; entry < count_; ++entry) rows_[entry] = -1;
    for (int row = 0; row < rows; ++row) {
        const int entry = static_cast<int>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
        if (entry >= 0) rows_[entry] = row;
    }
}

RowsByEntry::~RowsByEntry() { FreeMem(rows_); }

bool RowsByEntry::IsEntrySelected(int entry) {
    CurrentRow = entry >= 0 && entry < count_ ? rows_[entry] : -1;
    return SendMessageW(list_, LB_GETSEL, static_cast<WPARAM>(CurrentRow), 0) > 0;
}
