#pragma once
// The SelectionList over a sorted, multiple-selection list-box control: every
// operation is one message to the control.
#include <cstdint>

#include "platform/platform.h"
#include "runtime/string.h"

// The row of the last lookup, shared by every list of the process; -1: none.
extern int CurrentRow;

void Clear(HWND list);
// The row keeps the entry's size (the bytes it writes) as its item data.
void AddName(HWND list, const String& name, std::uint32_t size);
int Count(HWND list);
void SelectAll(HWND list);
void ResetCurrentRow();
bool IsNameSelected(HWND list, const String& name);
void DeselectCurrent(HWND list);
int CountSelected(HWND list);
