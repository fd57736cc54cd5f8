// Progress of an extract pass: counting what is written, showing it, and
// letting the dialog answer while the pass runs.
#include "ui/progress.h"

#include "archive/driver.h"
#include "archive/selection.h"
#include "decode/extract_state.h"
#include "ui/dialogs.h"
#include "ui/resource_ids.h"

ProgressRecord Progress;

void ResetProgress() { Progress = ProgressRecord(); }

namespace {

// Often enough to look smooth and to answer the user at once; seldom enough
// that the extraction of many small files does not wait on repaints.
constexpr DWORD ShowInterval = 100;
// The bar lies this many pixels inside its frame on every side.
constexpr int BarInset = 3;
// The entry's name is put into its field at most this often: a repaint of
// the field costs more than writing a small file.
constexpr DWORD NameInterval = 100;  // milliseconds

}  // namespace

void BeginPassProgress(HWND dialog, int listId) {
    ExtractPass.CancelRequested = false;
    Progress.Dialog = dialog;
    Progress.BytesToWrite = SelectedBytes(GetDlgItem(dialog, listId));
    Progress.BytesDone = Progress.FinishedBytes = 0;
    // Shown at the pass's first progress point, whatever the clock says.
    Progress.ShownPercent = ~0u;
    Progress.LastShown = GetTickCount() - ShowInterval;
}

void EndPassProgress() { Progress.Dialog = nullptr; }

bool ReportOutput(std::uint32_t count) {
    Progress.BytesDone += count;
    ShowPassProgress();
    return !ExtractPass.CancelRequested;
}

void EntryDone(std::uint32_t size) {
    Progress.BytesDone = Progress.FinishedBytes += size;
    ShowPassProgress();
}

void ShowPassProgress() {
    if (Progress.Dialog == nullptr) return;
    const DWORD now = GetTickCount();
    // An entry may write more than its declared size: never past 100%.
    unsigned percent = 100;
    if (Progress.BytesDone < Progress.BytesToWrite) {
        std::uint64_t done = Progress.BytesDone, total = Progress.BytesToWrite;
        // Below 2^24 the product with 100 fits 32 bits.
        while (total >> 24) {
            total >>= 1;
            done >>= 1;
        }
        percent = static_cast<unsigned>(done) * 100 / static_cast<unsigned>(total);
    }
    // The end is shown at once, so the final message never covers a bar short of it.
    if (now - Progress.LastShown < ShowInterval && (percent < 100 || Progress.ShownPercent == 100)) return;
    Progress.LastShown = now;
    if (percent != Progress.ShownPercent) {
        Progress.ShownPercent = percent;
        RECT frame;
        GetWindowRect(GetDlgItem(Progress.Dialog, ProgressFrameId), &frame);
        SetWindowPos(GetDlgItem(Progress.Dialog, ProgressBarId), nullptr, 0, 0,
                     (frame.right - frame.left - 2 * BarInset) * static_cast<int>(percent) / 100,
                     frame.bottom - frame.top - 2 * BarInset, SWP_NOMOVE | SWP_NOZORDER);
        char text[8];
        wsprintfA(text, "%u%%", percent);
        SetItemText(Progress.Dialog, ProgressPercentId, text);
    }
    // Every waiting message, through the dialog's keyboard handling first, so
    // that Escape becomes its Cancel command as it does outside a pass.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (IsDialogMessageW(Progress.Dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void ShowEntryProgress(HWND dialog, const String& name) {
    const DWORD now = GetTickCount();
    const char* held = name.c_str();
    if (now - Progress.NameShownAt >= NameInterval) {
        Progress.NameShownAt = now;
        SetItemText(dialog, ProgressFieldId, held);
        held = "";
    }
    // Shown when the pass ends, unless a later name is shown before.
    unsigned i = 0;
    for (; i + 1 < sizeof Progress.HeldName && held[i] != '\0'; ++i) Progress.HeldName[i] = held[i];
    Progress.HeldName[i] = '\0';
    ShowPassProgress();
}

void ShowLastEntry(HWND dialog) {
    if (Progress.HeldName[0] != '\0') SetItemText(dialog, ProgressFieldId, Progress.HeldName);
    Progress.HeldName[0] = '\0';
}
