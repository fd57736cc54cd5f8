// Entry names from the stored bytes, the flags and the extra field.
#include "archive/name_decoding.h"

#include "archive/entry_names.h"
#include "archive/paths.h"
#include "archive/records.h"
#include "decode/crc.h"
#include "runtime/heap.h"
#include "runtime/wide_text.h"

namespace {

constexpr unsigned MaxDecodedBytes = 0xFFFF / 3;

}  // namespace

String DecodeEntryName(const char* stored, int storedLength, std::uint16_t flags, const char* extra, int extraLength,
                       bool& decoded) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < storedLength; ++i) crc = CrcByte(static_cast<std::uint8_t>(stored[i]), crc);
    const char* bytes = stored;
    unsigned count = static_cast<unsigned>(storedLength);
    const bool utf8 = LocateEntryName(bytes, count, ~crc, flags, reinterpret_cast<const std::uint8_t*>(extra),
                                      static_cast<unsigned>(extraLength));
    // Texts are counted in 16 bits; a name of more than 255 characters is
    // refused anyway, so a longer one is decoded only as far as that count goes.
    if (count > MaxDecodedBytes) count = MaxDecodedBytes;
    // Three bytes for each byte, and room for "".
    HeapBlock text(3 * count + 3);
    char* const t = text.text();
    int length = Utf8FromCodePage(utf8 ? CP_UTF8 : CP_OEMCP, utf8, bytes, static_cast<int>(count), t);
    decoded = length >= 0;
    if (!decoded) length = ~length;
    // A zero byte would end the name for every platform call: the readable
    // form shows each as "?", and no name at all as "".
    for (int i = 0; i < length; ++i) {
        if (t[i] == '\0') {
            t[i] = '?';
            decoded = false;
        }
    }
    if (length == 0) {
        t[0] = t[1] = '"';
        length = 2;
        decoded = false;
    }
    return TextFromBuffer(t, static_cast<std::uint16_t>(length));
}

String ReadEntryName(std::uint16_t nameLength, std::uint16_t extraLength, std::uint16_t flags, bool& decoded) {
    HeapBlock record(static_cast<unsigned>(nameLength) + extraLength);
    const int read = static_cast<int>(ReadSelfImage(record.bytes(), static_cast<unsigned>(nameLength) + extraLength));
    const int nameRead = read < nameLength ? read : nameLength;
    String name = DecodeEntryName(record.text(), nameRead, flags, record.text() + nameRead, read - nameRead, decoded);
    if (nameRead < nameLength) decoded = false;
    return name;
}
