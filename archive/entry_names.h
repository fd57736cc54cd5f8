#pragma once
// Which stored entry names may be written below the ExtractFolder.
#include "runtime/string.h"

// False for names that would lead outside the folder, that Windows would map
// elsewhere, or that the existence test would misread: a leading separator; a
// component that ends in a dot or a blank ("." and ".." among them); a device
// name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, with any extension, in any case);
// a zero byte or control character; a colon (drive designator or alternate
// data stream); a wildcard; the characters < > " |; more than 255 characters.
bool IsSafeEntryName(const String& name);
