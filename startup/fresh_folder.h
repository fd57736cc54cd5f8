#pragma once
// The fresh private folder that the default folder "##" stands for: a new
// folder with an unpredictable name inside the user's temporary folder (the
// system's own when running as SYSTEM), made by this run and by no one else,
// and removed by it when the run is over.
#include "platform/platform.h"

// Room for the longest path the platform takes, in the extended form.
constexpr unsigned FreshPathUnits = 32768;

struct FreshFolderRecord {
    bool Wanted;  // the default folder is exactly "##"
    // The folder this run made, in the extended form (\\?\ and the full
    // path), no trailing backslash; the removal works in it. Length 0: none made.
    WCHAR Path[FreshPathUnits];
    unsigned Length;
};
extern FreshFolderRecord FreshFolder;

// Makes the folder and puts its path into the default folder (StubOptions).
// False when it cannot be made (no temporary folder, one too long for a
// program's current folder or on a server share, no random source, or every
// name tried taken): the default
// folder then names the temporary folder, for the report.
bool MakeFreshFolder();

// The end of the run. After an installer's run (the setup has ended; /X
// keeps the files) the fresh folder goes with everything in it, depth first:
// a junction or a symbolic link as the link itself, never what it points to;
// read-only files too. What cannot be removed (a file in use) stays, with
// the folders that hold it; the rest goes. After any other run the folder
// goes only when it stayed empty.
void RemoveFreshFolder();
