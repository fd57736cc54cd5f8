#pragma once
// The SelectionList. Over a sorted, multiple-selection list-box control every
// operation is one message to the control; each row carries, as its item
// data, the position in the walk of the entry that added it, so an extract
// pass finds an entry's row by that position instead of searching the list
// by name (a list box searches row by row, which made every entry cost time
// in proportion to the whole list).
//
// A dialog without the list control (the main dialog: its lists were never
// shown) passes no control, and its SelectionList lives in memory: no names,
// only whether the entry at each position has a row and whether it is
// selected. The CurrentRow is then the entry's position.
#include <cstdint>

#include "platform/platform.h"
#include "runtime/string.h"

enum MemoryRow : std::uint8_t { NoRow, Unselected, Selected };

struct SelectionRecord {
    // The row of the last lookup, shared by every list of the process; -1: none.
    int CurrentRow;
    // The in-memory list: one MemoryRow per entry position, for positions
    // below MemoryRowsEnd. It lives as long as the run, as the dialog's list
    // would.
    MemoryRow* MemoryRows;
    int MemoryRowsEnd;
    int MemoryRowsCapacity;
    int MemoryRowCount;
};
extern SelectionRecord Selection;

// Releases the in-memory list; no row, no lookup.
void ResetSelection();

void Clear(HWND list);
// Adds the name of the entry at position `entry` of the walk.
void AddName(HWND list, const String& name, int entry);
int Count(HWND list);
void SelectAll(HWND list);
void ResetCurrentRow();
void DeselectCurrent(HWND list);
int CountSelected(HWND list);
// The bytes the selected rows' entries write: what an extract pass has to do.
std::uint64_t SelectedBytes(HWND list);

// The rows of a list by entry position, read from the control once at the
// start of an extract pass and released with the pass.
class RowsByEntry {
public:
    explicit RowsByEntry(HWND list);
    ~RowsByEntry();
    RowsByEntry(const RowsByEntry&) = delete;
    RowsByEntry& operator=(const RowsByEntry&) = delete;

    // True when the entry at position `entry` has a row and it is selected.
    // The CurrentRow becomes that row, or -1 when the entry has none.
    bool IsEntrySelected(int entry);

private:
    HWND list_;
    int* rows_;  // row by entry position, -1 for none
    int count_;
};
