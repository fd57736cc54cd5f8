#pragma once
// Every control id of the dialog templates in ui/resources.rc, which writes
// them as numbers (the Wine test scripts read this file for their names).

// MAINDIALOG
constexpr int ExtractButtonId = 1;     // IDOK
constexpr int CancelButtonId = 2;      // IDCANCEL
constexpr int FileListButtonId = 3;
constexpr int FolderFieldId = 101;
constexpr int FolderLabelId = 102;  // "Extract to:"
constexpr int BrowseButtonId = 775;
constexpr int ExtractHintId = 701;
constexpr int FileListHintId = 702;
constexpr int DescriptionFieldId = 901;
// The overwrite check box, and the id that names no control (so nothing is
// checked when the dialog opens with overwriting off).
constexpr int OverwriteCheckBoxId = 501;
constexpr int NoOverwriteCheckId = 502;

// MAINDIALOG and FILELIST: the lists of entry names (301 holds the rows an
// extract pass works on; 302 only shows them), the field naming the entry
// being written, the progress bar's frame, the bar and the percentage.
constexpr int MainListId = 301;
constexpr int SecondListId = 302;
constexpr int ProgressFieldId = 55;
constexpr int ProgressFrameId = 56;
constexpr int ProgressBarId = 57;
constexpr int ProgressPercentId = 58;

// PASSWD
constexpr int PasswordFieldId = 101;
constexpr int PasswordEntryNameId = 102;  // the entry the password is for
constexpr int WrongPasswordNoteId = 103;  // says so after a wrong password

// The string table: the packager's title (mksfx --title), the caption of the
// main dialog and of its messages in place of "Kovarin Browser". At most
// TitleMaxUnits UTF-16 units, which the stub's buffer holds with a terminator.
constexpr unsigned TitleStringId = 1;
constexpr unsigned TitleMaxUnits = 127;
