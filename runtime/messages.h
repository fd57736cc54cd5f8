#pragma once
// Every report of the program is a message box with no owner window and an
// OK button (a box about one entry of a pass also has Cancel, to stop it). A message that names a file is its fixed text, which ends in a
// blank, followed directly by the name. (The fatal run-time error report has
// its own box, which must not allocate: runtime/fatal.cpp.)
#include "platform/platform.h"

// The caption of start-up failures, the damaged archive among them.
extern const char StartupCaption[];
// The caption of the dialog and of every message during listing and
// extraction: the packager's title when the image carries one (set at the
// start of a run), "Kovarin Browser" otherwise.
extern const char* BrowserCaption;
extern const char DefaultBrowserCaption[];

// A run without windows (the /S switch): no box shows, and each one is taken
// as answered OK. Reset by the start of a run, set by the command line.
extern bool Unattended;

// Shows `text` followed directly by `name` (both UTF-8) with the icon
// (MB_ICONHAND, MB_ICONEXCLAMATION or MB_ICONINFORMATION, to which
// MB_OKCANCEL may be added) under BrowserCaption; returns the button pressed
// (IDOK or IDCANCEL). Nothing shows when Unattended, and the answer is IDOK.
int ShowMessage(const char* text, const char* name, UINT icon);
// The same with the stop icon under StartupCaption: a failure that ends the run.
void ShowStartupMessage(const char* text, const char* name);
