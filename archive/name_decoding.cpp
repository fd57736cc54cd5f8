// Entry names from the stored bytes, the flags and the extra field.
#include "archive/name_decoding.h"

#include "archive/paths.h"
#include "archive/records.h"
#include "decode/crc.h"
#include "runtime/heap.h"
#include "runtime/wide_text.h"

namespace {

constexpr int MaxDecodedBytes = 0xFFFF / 3;

// The UTF-8 name of a Unicode Path field that belongs to the stored name, or
// null. A field written for another name (the name was changed since, by a
// tool that knew nothing of the field) has another CRC-32 and is passed over.
const char* UnicodePath(const char* stored, int storedLength, const char* extra, int extraLength, int& length) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < storedLength; ++i) crc = CrcByte(static_cast<std::uint8_t>(stored[i]), crc);
    crc ^= 0xFFFFFFFFu;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(extra);
    // Blocks of id, data size and data; one that runs past the field ends it.
    for (int at = 0; at + 4 <= extraLength;) {
        const std::uint16_t id = ReadLe16(bytes + at);
        const int size = ReadLe16(bytes + at + 2);
        at += 4;
        if (size > extraLength - at) break;
        if (id == UnicodePathExtraId && size >= 5 && bytes[at] == 1 && ReadLe32(bytes + at + 1) == crc) {
            length = size - 5;
            return extra + at + 5;
        }
        at += size;
    }
    return nullptr;
}

}  // namespace

String DecodeEntryName(const char* stored, int storedLength, std::uint16_t flags, const char* extra, int extraLength,
                       bool& decoded) {
    const char* bytes = stored;
    int count = storedLength;
    UINT codePage = (flags & FlagUtf8Name) ? CP_UTF8 : CP_OEMCP;
    if (codePage != CP_UTF8) {
        const char* path = UnicodePath(stored, storedLength, extra, extraLength, count);
        if (path != nullptr) {
            bytes = path;
            codePage = CP_UTF8;
        }
    }
    // Texts are counted in 16 bits; a name of more than 255 characters is
    // refused anyway, so a longer one is decoded only as far as that count goes.
    if (count > MaxDecodedBytes) count = MaxDecodedBytes;
    HeapBlock text(3 * static_cast<unsigned>(count) + 1);
    int length = Utf8FromCodePage(codePage, codePage == CP_UTF8, bytes, count, text.text());
    const bool valid = length >= 0;
    if (!valid) length = ~length;
    String name = TextFromBuffer(text.text(), static_cast<std::uint16_t>(length));
    decoded = valid && name.size() == static_cast<unsigned>(length);
    return name;
}

String ReadEntryName(std::uint16_t nameLength, std::uint16_t extraLength, std::uint16_t flags, bool& decoded) {
    HeapBlock record(static_cast<unsigned>(nameLength) + extraLength);
    const int read = static_cast<int>(ReadSelfImage(record.bytes(), static_cast<unsigned>(nameLength) + extraLength));
    const int nameRead = read < nameLength ? read : nameLength;
    String name = DecodeEntryName(record.text(), nameRead, flags, record.text() + nameRead, read - nameRead, decoded);
    if (nameRead < nameLength) decoded = false;
    return name;
}
