// Progress of an extract pass: counting what is written, showing it, and
// letting the dialog answer while the pass runs.
#include "archive/progress.h"

#include "archive/selection.h"

bool CancelRequested;

namespace {

// Often enough to look smooth and to answer the user at once; seldom enough
// that the extraction of many small files does not wait on repaints.
constexpr DWORD ShowInterval = 100;
// The bar lies this many pixels inside its frame on every side.
constexpr int BarInset = 3;

// Null outside an extract pass that a dialog runs: the driver alone (the
// native tools) then counts and shows nothing.
HWND ProgressDialog;
std::uint64_t BytesToWrite;
std::uint64_t FinishedBytes;  // the entries done with, each counted whole
std::uint64_t BytesDone;      // those, and what the current entry has written
DWORD LastShown;
unsigned ShownPercent;

}  // namespace

void BeginPassProgress(HWND dialog, int listId) {
    CancelRequested = false;
    ProgressDialog = dialog;
    BytesToWrite = SelectedBytes(GetDlgItem(dialog, listId));
    BytesDone = FinishedBytes = 0;
    // Shown at the pass's first progress point, whatever the clock says.
    ShownPercent = ~0u;
    LastShown = GetTickCount() - ShowInterval;
}

void EndPassProgress() { ProgressDialog = nullptr; }

bool ReportOutput(std::uint32_t count) {
    BytesDone += count;
    ShowPassProgress();
    return !CancelRequested;
}

void EntryDone(std::uint32_t size) {
    BytesDone = FinishedBytes += size;
    ShowPassProgress();
}

void ShowPassProgress() {
    if (ProgressDialog == nullptr) return;
    const DWORD now = GetTickCount();
    // An entry may write more than its declared size: never past 100%.
    unsigned percent = 100;
    if (BytesDone < BytesToWrite) {
        std::uint64_t done = BytesDone, total = BytesToWrite;
        // Below 2^24 the product with 100 fits 32 bits.
        while (total >> 24) {
            total >>= 1;
            done >>= 1;
        }
        percent = static_cast<unsigned>(done) * 100 / static_cast<unsigned>(total);
    }
    // The end is shown at once, so the final message never covers a bar short of it.
    if (now - LastShown < ShowInterval && (percent < 100 || ShownPercent == 100)) return;
    LastShown = now;
    if (percent != ShownPercent) {
        ShownPercent = percent;
        RECT frame;
        GetWindowRect(GetDlgItem(ProgressDialog, ProgressFrameId), &frame);
        SetWindowPos(GetDlgItem(ProgressDialog, ProgressBarId), nullptr, 0, 0,
                     (frame.right - frame.left - 2 * BarInset) * static_cast<int>(percent) / 100,
                     frame.bottom - frame.top - 2 * BarInset, SWP_NOMOVE | SWP_NOZORDER);
        char text[8];
        wsprintfA(text, "%u%%", percent);
        SetDlgItemTextA(ProgressDialog, ProgressPercentId, text);
    }
    // Every waiting message, through the dialog's keyboard handling first, so
    // that Escape becomes its Cancel command as it does outside a pass.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (IsDialogMessageA(ProgressDialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
