#pragma once
// Which stored entry names may be written below the ExtractFolder.
#include "runtime/string.h"

// False for names that would lead outside the folder or that the existence
// test would misread: a leading separator, a ".." component, a colon (drive
// designator or alternate data stream), a wildcard, or more than 255
// characters.
bool IsSafeEntryName(const String& name);
