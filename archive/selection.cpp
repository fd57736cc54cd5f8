// The SelectionList over a list-box control (sorted, multiple selection), or
// in memory for a dialog that has no such control.
#include "archive/selection.h"

#include <cstdint>

#include "archive/directory.h"
#include "runtime/heap.h"
#include "runtime/wide_text.h"

// The one SelectionRecord of the process; in-memory rows and the CurrentRow are shared by every
// caller that passes no control.
SelectionRecord Selection;

// Frees the in-memory rows first, because value-initialising the record drops the pointer; the
// capacity then starts again from zero.
void ResetSelection() {
    FreeMem(Selection.MemoryRows);
    Selection = SelectionRecord();
    Selection.CurrentRow = -1;
}

// ------------------------------------------------------------ in memory --
namespace {

void AddMemoryRow(int entry) {
    if (entry >= Selection.MemoryRowsCapacity) {
        // Growth doubles when that covers the entry, else jumps past it: capacity 0 and entry 0
        // give 256; 256 and entry 300 give 512; 256 and entry 600 give 856. GetMem takes bytes,
        // and a MemoryRow is one byte.
        const int capacity = entry < 2 * Selection.MemoryRowsCapacity ? 2 * Selection.MemoryRowsCapacity : entry + 256;
        auto* rows = static_cast<MemoryRow*>(GetMem(static_cast<std::size_t>(capacity)));
        for (int i = 0; i < Selection.MemoryRowsEnd; ++i) rows[i] = Selection.MemoryRows[i];
        FreeMem(Selection.MemoryRows);
        Selection.MemoryRows = rows;
        Selection.MemoryRowsCapacity = capacity;
    }
    while (Selection.MemoryRowsEnd <= entry) Selection.MemoryRows[Selection.MemoryRowsEnd++] = NoRow;
    // Only a new row counts: adding the same entry twice keeps MemoryRowCount, though it unselects
    // the row again.
    if (Selection.MemoryRows[entry] == NoRow) ++Selection.MemoryRowCount;
    Selection.MemoryRows[entry] = Unselected;
}

void SetMemoryRows(MemoryRow from, MemoryRow to) {
    for (int i = 0; i < Selection.MemoryRowsEnd; ++i)
        if (Selection.MemoryRows[i] == from) Selection.MemoryRows[i] = to;
}

int CountMemoryRows(MemoryRow kind) {
    int n = 0;
    for (int i = 0; i < Selection.MemoryRowsEnd; ++i) n += Selection.MemoryRows[i] == kind ? 1 : 0;
    return n;
}

}  // namespace

// ---------------------------------------------------------- operations --
void Clear(HWND list) {
    // The in-memory buffer and its capacity are kept for the next list; AddMemoryRow refills
    // positions from 0 with NoRow.
    if (list == nullptr) {
        Selection.MemoryRowsEnd = 0;
        Selection.MemoryRowCount = 0;
        return;
    }
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
}

void AddName(HWND list, const String& name, int entry) {
    if (list == nullptr) return AddMemoryRow(entry);
    const LRESULT row = SendMessageW(list, LB_ADDSTRING, 0, WideText(name).AsParam());
    // A row the control refused is simply absent: its entry reads as not selected.
    if (row >= 0) SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(row), entry);
}

int Count(HWND list) {
    if (list == nullptr) return Selection.MemoryRowCount;
    return static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
}

void SelectAll(HWND list) {
    if (list == nullptr) return SetMemoryRows(Unselected, Selected);
    SendMessageW(list, LB_SETSEL, TRUE, -1);
}

void ResetCurrentRow() { Selection.CurrentRow = -1; }

// Acts on the row that the last IsEntrySelected found, so it must follow that lookup.
void DeselectCurrent(HWND list) {
    if (list == nullptr) {
        if (Selection.CurrentRow >= 0) Selection.MemoryRows[Selection.CurrentRow] = Unselected;
        return;
    }
    SendMessageW(list, LB_SETSEL, FALSE, Selection.CurrentRow);
}

int CountSelected(HWND list) {
    if (list == nullptr) return CountMemoryRows(Selected);
    const LRESULT count = SendMessageW(list, LB_GETSELCOUNT, 0, 0);
    // A negative reply (an error) counts as no selection.
    return count > 0 ? static_cast<int>(count) : 0;
}

// ------------------------------------------------------ rows by entry --
RowsByEntry::RowsByEntry(HWND list) : list_(list), rows_(nullptr), count_(0) {
    if (list == nullptr) return;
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
    if (list_ == nullptr) {
        const bool hasRow = entry >= 0 && entry < Selection.MemoryRowsEnd && Selection.MemoryRows[entry] != NoRow;
        // In memory the CurrentRow is the entry's position itself.
        Selection.CurrentRow = hasRow ? entry : -1;
        return hasRow && Selection.MemoryRows[entry] == Selected;
    }
    Selection.CurrentRow = entry >= 0 && entry < count_ ? rows_[entry] : -1;
    // An entry without a row sends -1, which the control answers with an error, read here as not
    // selected.
    return SendMessageW(list_, LB_GETSEL, static_cast<WPARAM>(Selection.CurrentRow), 0) > 0;
}

std::uint64_t SelectedBytes(HWND list) {
    std::uint64_t bytes = 0;
    if (list == nullptr) {
        // In memory the entry position is the index, so sizes come straight from EntrySize.
        for (int i = 0; i < Selection.MemoryRowsEnd; ++i)
            if (Selection.MemoryRows[i] == Selected) bytes += EntrySize(i);
        return bytes;
    }
    // Each row's item data is its entry's place in the directory.
    const int count = Count(list);
    for (int row = 0; row < count; ++row)
        if (SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(row), 0) > 0)
            bytes += EntrySize(static_cast<int>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0)));
    return bytes;
}
