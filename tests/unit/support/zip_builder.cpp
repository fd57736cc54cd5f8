/*
 * Builds ZIP archives in memory for the tests. StoredEntry and DeflatedEntry fill a ZipEntry with
 * its data, CRC and sizes using zlib. BuildZip writes each local header with its data and optional
 * data descriptor, recording each header's offset. It then writes the central directory from those
 * offsets and an end record that points at it. ZipEntry fields let a test bend this layout: a
 * different local name, extra bytes, zeroed local sizes or bytes between entries.
 */
#include "support/zip_builder.h"

#include <zlib.h>

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Little-endian: 0x1234 gives 34, then 12.
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // The low half goes first, so the four bytes are little-endian too.
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

std::uint32_t Crc32Of(const std::vector<std::uint8_t>& bytes) {
    // A zero seed gives the standard CRC-32, and empty input gives 0.
    return static_cast<std::uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

std::vector<std::uint8_t> BytesOf(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

std::vector<std::uint8_t> DeflateRaw(const std::vector<std::uint8_t>& plain, int level) {
    z_stream z{};
    // Negative window bits ask zlib for raw Deflate with no header or trailer, the form ZIP
    // entries hold.
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound plus some slack lets a single Z_FINISH call finish the stream.
    std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(plain.size())) + 16);
    z.next_in = const_cast<Bytef*>(plain.data());
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // Trimmed to the bytes zlib wrote.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

ZipEntry StoredEntry(const std::string& name, const std::string& content) {
    ZipEntry entry;
    entry.name = name;
    entry.data = BytesOf(content);
    entry.crc32 = Crc32Of(entry.data);
    entry.uncompressedSize = static_cast<std::uint32_t>(content.size());
    return entry;
}

ZipEntry DeflatedEntry(const std::string& name, const std::string& content) {
    ZipEntry entry = StoredEntry(name, content);
    entry.method = 8;
    // crc32 and uncompressedSize keep the plain content's values; only data changes, and with it
    // the compressed size BuildZip writes.
    entry.data = DeflateRaw(BytesOf(content));
    return entry;
}

std::vector<std::uint8_t> BuildZip(const std::vector<ZipEntry>& entries) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint32_t> offsets;
    for (const ZipEntry& e : entries) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        // With sizesOnlyInDescriptor, the local CRC and sizes are zero and the real values go into
        // the descriptor behind the data.
        const bool zeroSizes = e.sizesOnlyInDescriptor;
        Put32(out, e.signature);
        Put16(out, 20);
        Put16(out, e.flags);
        Put16(out, e.method);
        Put16(out, e.dosTime);
        Put16(out, e.dosDate);
        Put32(out, zeroSizes ? 0 : e.crc32);
        Put32(out, zeroSizes ? 0 : static_cast<std::uint32_t>(e.data.size()));
        Put32(out, zeroSizes ? 0 : e.uncompressedSize);
        // localName changes the local header only; the central directory uses name.
        const std::string& localName = e.localName ? *e.localName : e.name;
        Put16(out, static_cast<std::uint32_t>(localName.size()));
        // The local extra length counts both the shared extra bytes and localExtra.
        Put16(out, static_cast<std::uint32_t>(e.extra.size() + e.localExtra.size()));
        out.insert(out.end(), localName.begin(), localName.end());
        out.insert(out.end(), e.extra.begin(), e.extra.end());
        out.insert(out.end(), e.localExtra.begin(), e.localExtra.end());
        out.insert(out.end(), e.data.begin(), e.data.end());
        if (e.descriptorBehind || e.sizesOnlyInDescriptor) {
            // The descriptor's signature can be left out, and descriptor64 gives each size a zero
            // high word, making it 8 bytes.
            if (!e.descriptorUnsigned) Put32(out, 0x08074B50);
            Put32(out, e.crc32);
            Put32(out, static_cast<std::uint32_t>(e.data.size()));
            if (e.descriptor64) Put32(out, 0);
            Put32(out, e.uncompressedSize);
            if (e.descriptor64) Put32(out, 0);
        }
        // The behind bytes are counted in no size, but they shift the offsets of every later
        // header.
        out.insert(out.end(), e.behind.begin(), e.behind.end());
    }
    const std::uint32_t centralStart = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& e = entries[i];
        Put32(out, 0x02014B50);
        Put16(out, 20);
        Put16(out, 20);
        Put16(out, e.flags);
        Put16(out, e.method);
        Put16(out, e.dosTime);
        Put16(out, e.dosDate);
        Put32(out, e.crc32);
        Put32(out, static_cast<std::uint32_t>(e.data.size()));
        Put32(out, e.uncompressedSize);
        Put16(out, static_cast<std::uint32_t>(e.name.size()));
        Put16(out, static_cast<std::uint32_t>(e.extra.size() + e.centralExtra.size()));
        // The comment length, disk number start and internal attributes are all zero.
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, e.externalAttributes);
        // The offset of this entry's local header, recorded in the first loop.
        Put32(out, offsets[i]);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), e.extra.begin(), e.extra.end());
        out.insert(out.end(), e.centralExtra.begin(), e.centralExtra.end());
    }
    const std::uint32_t centralSize = static_cast<std::uint32_t>(out.size()) - centralStart;
    Put32(out, 0x06054B50);
    // This disk and the central directory's disk are both 0; the entry counts are 16-bit fields.
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put32(out, centralSize);
    Put32(out, centralStart);
    Put16(out, 0);
    return out;
}
