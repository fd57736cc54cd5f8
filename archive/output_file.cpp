// The output file of an entry. The common case, a new file in a folder that
// exists, costs one call: an existence test of the target first would make
// Wine look for the missing name twice, reading its whole folder each time,
// and so make every file cost time in proportion to the files beside it.
// Only when the creation fails are the existence of the file and of its
// folder asked, as the overwrite rule and the folder chain need them.
#include "archive/output_file.h"

#include "decode/extract_state.h"
#include "archive/paths.h"
#include "platform/platform.h"
#include "runtime/wide_text.h"

namespace {

// Without overwriting, CREATE_NEW leaves an existing file as it is.
bool TryCreate(const String& target, bool overwrite) {
    ExtractState.OutputHandle = CreateFileW(WidePath(target), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                               overwrite ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    return ExtractState.OutputHandle != INVALID_HANDLE_VALUE;
}

}  // namespace

OutputFileOutcome CreateOutputFile(String& target, bool overwrite) {
    ToBackslashes(&target[0]);
    if (TryCreate(target, overwrite)) return OutputFileOutcome::Created;
    if (PathExists(target)) return overwrite ? OutputFileOutcome::Refused : OutputFileOutcome::Kept;
    String parent = ParentPath(target);
    CreateFolderChain(parent);
    // A file where the folder should be is no folder.
    if (!FolderExists(parent.c_str())) return OutputFileOutcome::NoFolder;
    return TryCreate(target, overwrite) ? OutputFileOutcome::Created : OutputFileOutcome::Refused;
}
