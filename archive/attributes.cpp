// The attribute pass over the paths the extract pass wrote.
#include "archive/attributes.h"

#include "archive/directory.h"
#include "archive/driver.h"
#include "archive/paths.h"
#include "platform/platform.h"
#include "runtime/little_endian.h"
#include "runtime/wide_text.h"

void StartWrittenSet() { ExtractPass.WrittenEntries.clear(); }

void MarkWritten(const String& target) {
    const std::uint32_t attributes = Walk.WalkAttributes;
    // Attributes that creation gives anyway (archive, normal, folder) are not
    // set again: under Wine each setting costs more than writing a small
    // file. A name of the folder itself ("./") leaves it as the user has it.
    if ((attributes & 0xFFFFu & ~(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL)) == 0 ||
        Walk.WalkName.find_first_not_of("./\\") == String::npos)
        return;
    String& written = ExtractPass.WrittenEntries;
    written.append(reinterpret_cast<const char*>(&attributes), 4);
    // A folder is named without its trailing separator.
    written.append(target.data(), target.size() - (target.back() == '\\'));
    written += '\0';
}

void ApplyAttributes() {
    const String& written = ExtractPass.WrittenEntries;
    for (const char* at = written.data(); at < written.data() + written.size(); at += 5 + TextLength(at + 4))
        SetFileAttributesW(WidePath(at + 4), ReadLe32(reinterpret_cast<const std::uint8_t*>(at)));
    String().swap(ExtractPass.WrittenEntries);
}
