// The shell services of the headless layer: the folder browser answers from
// the script, program starts are recorded instead of run, and "SHELL32.DLL"
// is the one library that loads.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/posix/posix_internal.h"
#include "platform/posix/window_internal.h"

// An item list of the headless shell: just the chosen path.
struct ITEMIDLIST {
    // The path the browser answered with, taken from the scripted answer; SHGetPathFromIDListA and
    // SHGetPathFromIDListW copy it out, and CoTaskMemFree or ILFree delete the item list that
    // holds it.
    std::string path;
};

namespace {

// Fixed non-null values that stand for the two libraries. LoadLibraryA hands them out, and
// FreeLibrary and GetProcAddress compare handles against them; no code lies behind either.
HMODULE const ShellLibrary = reinterpret_cast<HMODULE>(static_cast<UINT_PTR>(0x5E11));
HMODULE const AdvapiLibrary = reinterpret_cast<HMODULE>(static_cast<UINT_PTR>(0xAD0A));

// Every item list handed out and not yet freed stays in the shared headless state. CoTaskMemFree
// uses it to tell its own lists from other memory, and FreeItemLists deletes whatever remains in
// it.
std::vector<ITEMIDLIST*>& LiveItemLists() { return Headless().itemLists; }

}  // namespace

// Names compare without regard to case. kernel32 goes to GetModuleHandleA and advapi32 returns its
// fixed handle, and neither changes the count. Only SHELL32.DLL or SHELL32 raises loadedLibraries,
// so two loads need two FreeLibrary calls. A null name or any other name fails.
HMODULE LoadLibraryA(LPCSTR fileName) {
    // Always loaded: not counted.
    if (fileName != nullptr && strcasecmp(fileName, "kernel32.dll") == 0) return GetModuleHandleA(fileName);
    if (fileName != nullptr && strcasecmp(fileName, "advapi32.dll") == 0) return AdvapiLibrary;
    if (fileName == nullptr || (strcasecmp(fileName, "SHELL32.DLL") != 0 && strcasecmp(fileName, "SHELL32") != 0)) {
        SetLastError(126);  // ERROR_MOD_NOT_FOUND
        return nullptr;
    }
    ++Headless().loadedLibraries;
    return ShellLibrary;
}

// Only the shell handle is counted: each call undoes one load. Once the count is back at zero,
// further calls fail, and so do frees of the kernel32 or advapi32 handles.
BOOL FreeLibrary(HMODULE module) {
    if (module != ShellLibrary || Headless().loadedLibraries == 0) return FALSE;
    --Headless().loadedLibraries;
    return TRUE;
}

namespace {

// Records the request, runs the browser's callback as the browser opens (on
// a window of its own, for as long as the callback runs), and gives the next
// scripted answer.
PIDLIST_ABSOLUTE AnswerBrowseRequest(headless::BrowseRecord record, BFFCALLBACK callback, LPARAM parameter) {
    // The record goes in before the callback runs, because a BFFM_SETSELECTION message sent from
    // the callback writes its path into browseCalls.back().
    Headless().browseCalls.push_back(std::move(record));
    if (callback != nullptr) {
        // The window exists only while the callback runs; it is destroyed before the answer is
        // taken, so no browser window is left once the call returns.
        Window* browser = NewWindow();
        browser->kind = WindowKind::FolderBrowser;
        browser->className = "#32770";
        browser->text = "Browse for Folder";
        callback(AsHandle(browser), BFFM_INITIALIZED, 0, parameter);
        DestroyWindowTree(browser);
    }
    // Answers are used first in, first out, one per call. With none queued, a failure is recorded
    // and null comes back as for a cancel; a queued cancel returns null without any failure.
    auto& answers = Headless().browseAnswers;
    if (answers.empty()) {
        RecordFailure("the folder browser opened with no answer queued");
        return nullptr;
    }
    const HeadlessState::BrowseAnswer answer = answers.front();
    answers.pop_front();
    if (answer.cancel) return nullptr;
    // The caller frees the list with CoTaskMemFree or ILFree; until then it stays in
    // LiveItemLists.
    ITEMIDLIST* list = new ITEMIDLIST{answer.path};
    LiveItemLists().push_back(list);
    return list;
}

}  // namespace

// The 8-bit title is read in the ANSI code page and stored as UTF-8 by way of UTF-16, so both
// calls record the same text. initialSelection starts empty and is filled only if the callback
// sends a selection.
PIDLIST_ABSOLUTE SHBrowseForFolderA(LPBROWSEINFOA browseInfo) {
    if (browseInfo == nullptr) return nullptr;
    return AnswerBrowseRequest(
        headless::BrowseRecord{
            browseInfo->hwndOwner, browseInfo->pidlRoot != nullptr, browseInfo->pszDisplayName != nullptr,
            browseInfo->lpszTitle ? TextFromUtf16(CP_UTF8, Utf16FromText(CP_ACP, browseInfo->lpszTitle)) : "",
            browseInfo->ulFlags, browseInfo->lpfn != nullptr, browseInfo->lParam, std::string()},
        browseInfo->lpfn, browseInfo->lParam);
}

// The wide title goes straight to UTF-8. Pointers such as the root and the display-name buffer are
// recorded only as whether they were given.
PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW browseInfo) {
    if (browseInfo == nullptr) return nullptr;
    return AnswerBrowseRequest(
        headless::BrowseRecord{browseInfo->hwndOwner, browseInfo->pidlRoot != nullptr,
                               browseInfo->pszDisplayName != nullptr, Utf8FromUtf16(browseInfo->lpszTitle),
                               browseInfo->ulFlags, browseInfo->lpfn != nullptr, browseInfo->lParam, std::string()},
        browseInfo->lpfn, browseInfo->lParam);
}

BOOL SHGetPathFromIDListW(LPCITEMIDLIST idList, LPWSTR path) {
    if (idList == nullptr || path == nullptr) return FALSE;
    // The caller's buffer holds MAX_PATH units; a longer path cannot be given.
    if (CopyOutWide(idList->path, path, MAX_PATH) >= MAX_PATH) {
        // For a path that does not fit, CopyOutWide writes nothing and returns the size it needs.
        // For example, a path of MAX_PATH units needs MAX_PATH+1 and fails, while one of
        // MAX_PATH-1 units returns MAX_PATH-1 and passes. The buffer is emptied so that the caller
        // reads no stale name.
        path[0] = 0;
        return FALSE;
    }
    return TRUE;
}

// Handles the selection messages a browse callback sends to the browser window. The path goes into
// the newest browse record, which AnswerBrowseRequest pushed before calling the callback. The
// 8-bit path is read in the ANSI code page and the wide one as UTF-16; both are stored as UTF-8.
LRESULT FolderBrowserMessage(Window*, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only a path (wParam TRUE) is understood; an item list selects nothing here.
    if (!wParam || lParam == 0) return 0;
    if (message == BFFM_SETSELECTIONA) {
        Headless().browseCalls.back().initialSelection =
            TextFromUtf16(CP_UTF8, Utf16FromText(CP_ACP, reinterpret_cast<const char*>(lParam)));
        return TRUE;
    }
    if (message == BFFM_SETSELECTIONW) {
        Headless().browseCalls.back().initialSelection = Utf8FromUtf16(reinterpret_cast<LPCWSTR>(lParam));
        return TRUE;
    }
    return 0;
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST idList, LPSTR path) {
    if (idList == nullptr || path == nullptr) return FALSE;
    // The caller's buffer holds MAX_PATH characters; a longer path cannot be given.
    if (idList->path.size() >= MAX_PATH) {
        path[0] = '\0';
        return FALSE;
    }
    std::memcpy(path, idList->path.c_str(), idList->path.size() + 1);
    return TRUE;
}

// Only memory that LiveItemLists holds is freed. Any other pointer, null included, is ignored, so
// a second free of the same list does nothing.
void CoTaskMemFree(LPVOID memory) {
    auto& lists = LiveItemLists();
    const auto found = std::find(lists.begin(), lists.end(), static_cast<ITEMIDLIST*>(memory));
    if (found == lists.end()) return;
    delete *found;
    lists.erase(found);
}

// Deletes every item list still live; any pointer to one that was handed out earlier no longer
// points at a list.
void FreeItemLists() {
    for (ITEMIDLIST* list : LiveItemLists()) delete list;
    LiveItemLists().clear();
}

void ILFree(LPITEMIDLIST idList) { CoTaskMemFree(idList); }

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        INT showCommand) {
    // Every argument is converted up front. The null checks on the original pointers pass null on
    // wherever the caller gave null, so the record keeps which arguments were missing.
    const std::string texts[] = {Utf8FromUtf16(operation), Utf8FromUtf16(file), Utf8FromUtf16(parameters),
                                 Utf8FromUtf16(directory)};
    return ShellExecuteA(owner, operation ? texts[0].c_str() : nullptr, file ? texts[1].c_str() : nullptr,
                         parameters ? texts[2].c_str() : nullptr, directory ? texts[3].c_str() : nullptr,
                         showCommand);
}

// File names are UTF-8 bytes for the 8-bit call, as for the file calls.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT showCommand) {
    // Nothing is started. The call is recorded, with a flag for each null argument and an empty
    // string in its place, and the scripted shellExecuteResult comes back as the instance handle.
    // ShellExecuteExW relies on this record being the last in shellCalls.
    Headless().shellCalls.push_back(headless::ShellExecuteRecord{
        owner, operation == nullptr, file == nullptr, parameters == nullptr, directory == nullptr,
        operation ? operation : "", file ? file : "", parameters ? parameters : "", directory ? directory : "",
        showCommand});
    return reinterpret_cast<HINSTANCE>(static_cast<UINT_PTR>(Headless().shellExecuteResult));
}

// ----------------------------------------------------------- processes ----

namespace {

// A process handle is the index of its ShellExecuteExW record, offset so
// that it is no file handle and no null.
constexpr UINT_PTR ProcessHandleBase = 0x7F000000;

// Turns a process handle back into its record. Values below the base, or past the last record,
// give null; for example, with three records base+2 is the third and base+3 is null.
headless::ShellExecuteRecord* ProcessOf(HANDLE handle) {
    const UINT_PTR value = reinterpret_cast<UINT_PTR>(handle);
    auto& calls = Headless().shellCalls;
    if (value < ProcessHandleBase || value - ProcessHandleBase >= calls.size()) return nullptr;
    return &calls[value - ProcessHandleBase];
}

// Exit codes, indexed like shellCalls and filled in by WaitForSingleObject the first time each
// process is waited on.
std::vector<DWORD>& ExitCodes() {
    static std::vector<DWORD> codes;
    return codes;
}

}  // namespace

// cbSize must equal the structure's size. The request goes through ShellExecuteW, and the mask is
// then added to the record it made. A result of 32 or less fails and also becomes the last error.
// Above 32, with SEE_MASK_NOCLOSEPROCESS, the handle is the base plus that record's index in
// shellCalls.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* request) {
    if (request == nullptr || request->cbSize != sizeof *request) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const HINSTANCE answer = ShellExecuteW(request->hwnd, request->lpVerb, request->lpFile, request->lpParameters,
                                           request->lpDirectory, request->nShow);
    auto& calls = Headless().shellCalls;
    calls.back().mask = request->fMask;
    request->hInstApp = answer;
    request->hProcess = nullptr;
    const UINT_PTR result = reinterpret_cast<UINT_PTR>(answer);
    if (result <= 32) {
        SetLastError(static_cast<DWORD>(result));
        return FALSE;
    }
    if (request->fMask & SEE_MASK_NOCLOSEPROCESS)
        request->hProcess = reinterpret_cast<HANDLE>(ProcessHandleBase + calls.size() - 1);
    return TRUE;
}

void Sleep(DWORD milliseconds) { usleep(static_cast<useconds_t>(milliseconds) * 1000); }

// The timeout is ignored, and an open, known handle returns at once. Only the first wait runs the
// scripted program: it counts the live windows and stores the program's return as the exit code.
// Later waits just return WAIT_OBJECT_0.
DWORD WaitForSingleObject(HANDLE object, DWORD) {
    headless::ShellExecuteRecord* process = ProcessOf(object);
    if (process == nullptr || process->handleClosed) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    if (!process->waited) {
        process->waited = true;
        int open = 0;
        for (const auto& window : Headless().windows) open += window->alive ? 1 : 0;
        process->windowsOpenWhileWaiting = open;
        const std::size_t index = reinterpret_cast<UINT_PTR>(object) - ProcessHandleBase;
        if (ExitCodes().size() <= index) ExitCodes().resize(index + 1);
        // The action may start programs of its own: the record is copied.
        const headless::ShellExecuteRecord request = *process;
        // With no program set, the exit code is 0.
        ExitCodes()[index] = Headless().program ? Headless().program(request) : 0;
    }
    return WAIT_OBJECT_0;
}

// Fails for unknown or closed handles and for a null output. For example, before any wait the code
// reads 259; after a wait whose program returned 3, it reads 3.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    const headless::ShellExecuteRecord* record = ProcessOf(process);
    if (record == nullptr || record->handleClosed || exitCode == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const std::size_t index = reinterpret_cast<UINT_PTR>(process) - ProcessHandleBase;
    // 259 (STILL_ACTIVE) until it was waited for.
    *exitCode = record->waited && index < ExitCodes().size() ? ExitCodes()[index] : 259;
    return TRUE;
}

// The record is marked closed rather than removed, so the indexes behind later handles stay valid.
// A second close returns false, and waits and exit-code queries on the handle fail from then on.
bool CloseProcessHandle(HANDLE handle) {
    headless::ShellExecuteRecord* process = ProcessOf(handle);
    if (process == nullptr || process->handleClosed) return false;
    process->handleClosed = true;
    return true;
}
