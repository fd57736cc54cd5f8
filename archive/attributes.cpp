// The attribute pass over the central directory.
#include "archive/attributes.h"

#include "archive/directory.h"
#include "archive/driver.h"
#include "archive/name_decoding.h"
#include "archive/paths.h"
#include "archive/records.h"
#include "platform/platform.h"
#include "runtime/wide_text.h"

namespace {

bool WasWritten(std::uint16_t index) {
    return (static_cast<unsigned char>(ExtractPass.WrittenEntries[index >> 3]) >> (index & 7)) & 1;
}

}  // namespace

void StartWrittenSet() { ExtractPass.WrittenEntries.assign(Walk.DirectoryCount / 8 + 1u, '\0'); }

void MarkWritten(std::uint16_t index) {
    ExtractPass.WrittenEntries[index >> 3] = static_cast<char>(ExtractPass.WrittenEntries[index >> 3] | (1 << (index & 7)));
}

void ApplyAttributes() {
    SeekArchive(static_cast<std::int32_t>(Walk.DirectoryStart), SeekFromStart);
    for (std::uint16_t index = 0; index < Walk.DirectoryCount; ++index) {
        std::uint8_t record[CentralHeaderSize];
        // The directory was verified; a read that fails ends the pass all the same.
        if (ReadSelfImage(record, CentralHeaderSize) != CentralHeaderSize) break;
        const std::uint16_t nameLength = ReadLe16(record + 28);
        const std::uint16_t extraLength = ReadLe16(record + 30);
        const std::uint16_t commentLength = ReadLe16(record + 32);
        const std::uint32_t attributes = ReadLe32(record + 38);

        // Only what this pass wrote: never a file kept or found there, never
        // the folder itself or a name outside it.
        // Attributes that creation gives anyway (archive, normal, folder) are
        // not set again: under Wine each setting costs more than writing a
        // small file.
        const bool anythingToSet = (attributes & 0xFFFFu & ~(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE |
                                                           FILE_ATTRIBUTE_NORMAL)) != 0;
        if (!WasWritten(index) || !anythingToSet) {
            SkipSelfImage(static_cast<std::int32_t>(nameLength) + extraLength + commentLength);
            continue;
        }
        // The name is decoded as the walk decoded it: the extra field behind
        // it may hold it in UTF-8.
        bool decoded;
        String name = ReadEntryName(nameLength, extraLength, ReadLe16(record + 8), decoded);
        SkipSelfImage(commentLength);
        // A folder entry's attributes belong to the folder, named without its
        // trailing separator.
        if (name.back() == '/' || name.back() == '\\') name.pop_back();
        String path = FolderText(ExtractPass.ExtractFolder);
        path += '\\';
        path += name;
        SetFileAttributesW(WidePath(ToBackslashes(&path[0])), attributes);
    }
    String().swap(ExtractPass.WrittenEntries);
}
