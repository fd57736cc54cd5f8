#include "zip_span.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "errors.h"
#include "options_block.h"
#include "startup/image_end.h"

namespace mksfx {

namespace {

// WIN_CERTIFICATE: dwLength, wRevision, wCertificateType, then the
// signature, a DER-encoded PKCS #7 SignedData structure.
constexpr std::uint32_t CertificateHeaderSize = 8;
constexpr std::uint16_t CertificateRevision = 0x0200;
constexpr std::uint16_t CertificateSignedData = 0x0002;

// Where the optional header's security entry (the certificate table) lies
// in `headers`; 0 when it has none. In a PE32 image, the stub's, that is 152
// bytes into the PE headers, where the stub reads it; a PE32+ image has it
// 16 bytes further.
std::uint32_t SecurityEntry(const std::vector<std::uint8_t>& headers) {
    const std::uint32_t count = static_cast<std::uint32_t>(headers.size());
    const std::uint32_t optional = ReadLe32(&headers[0x3C]) + 24;
    if (optional > count - 2) return 0;
    const std::uint16_t magic = ReadLe16(&headers[optional]);
    const std::uint32_t directoryCount = magic == 0x10B ? 92 : magic == 0x20B ? 108 : 0;
    if (directoryCount == 0 || optional + directoryCount > count - 4) return 0;
    // The security entry is the fifth of the data directory.
    if (ReadLe32(&headers[optional + directoryCount]) < 5) return 0;
    const std::uint32_t entry = optional + directoryCount + 4 + 4 * 8;
    return entry <= count - 8 ? entry : 0;
}

std::string Hex16(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

// The length of the DER structure at `p` (of `count` bytes), its tag and
// length fields included; 0 when it is no SEQUENCE of a definite length.
std::uint64_t DerSequenceLength(const std::uint8_t* p, std::size_t count) {
    if (count < 2 || p[0] != 0x30) return 0;
    if (p[1] < 0x80) return 2u + p[1];
    const std::size_t digits = p[1] & 0x7Fu;
    if (digits == 0 || digits > 4 || count < 2 + digits) return 0;
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < digits; ++i) length = length << 8 | p[2 + i];
    return 2 + digits + length;
}

// Refuses a table that holds anything beside one signature and the zero
// bytes that pad it to the next 8-byte boundary.
void CheckCertificateTable(InputFile& in, std::uint32_t table, std::uint32_t size) {
    const std::string untrusted = in.Name() + " may not be what was signed: its certificate table (" +
                                  std::to_string(size) + " bytes at offset " + std::to_string(table) + ") ";
    if (size < CertificateHeaderSize + 2) throw InputError(untrusted + "is too short to hold a signature");
    const std::vector<std::uint8_t> head = in.ReadAt(table, std::min<std::uint32_t>(size, CertificateHeaderSize + 6));
    const std::uint32_t length = ReadLe32(&head[0]);
    const std::uint16_t revision = ReadLe16(&head[4]), type = ReadLe16(&head[6]);
    if (length < CertificateHeaderSize + 2 || length > size)
        throw InputError(untrusted + "gives its certificate a length of " + std::to_string(length) +
                         " bytes, which does not fit the table");
    if (revision != CertificateRevision || type != CertificateSignedData)
        throw InputError(untrusted + "holds a certificate of type " + Hex16(type) + ", revision " + Hex16(revision) +
                         ", not an Authenticode signature (type 0x0002, revision 0x0200)");
    const std::uint64_t der = DerSequenceLength(&head[CertificateHeaderSize], head.size() - CertificateHeaderSize);
    if (der == 0) throw InputError(untrusted + "holds a signature that is not one DER-encoded structure");
    const std::uint64_t signatureEnd = CertificateHeaderSize + der;
    if (signatureEnd > length)
        throw InputError(untrusted + "holds a signature that runs past its certificate's length of " +
                         std::to_string(length) + " bytes");
    // What follows the signature: at most the padding to an 8-byte
    // boundary, zero. A second archive hidden behind it, inside the
    // certificate's length or behind it, leaves the signature valid.
    const std::uint64_t padded = (signatureEnd + 7) & ~std::uint64_t{7};
    bool onlyPadding = size <= padded;
    if (onlyPadding && size > signatureEnd) {
        const std::vector<std::uint8_t> padding = in.ReadAt(table + signatureEnd, size - signatureEnd);
        onlyPadding = std::all_of(padding.begin(), padding.end(), [](std::uint8_t byte) { return byte == 0; });
    }
    if (!onlyPadding)
        throw InputError(untrusted + "holds " + std::to_string(size - signatureEnd) +
                         " bytes behind the signature, from offset " + std::to_string(table + signatureEnd) +
                         ", where only zero bytes up to the next 8-byte boundary belong: data hidden there leaves "
                         "the signature valid. Pack the folder or ZIP that the program was made from instead");
}

}  // namespace

ZipSpan FindZipSpan(InputFile& in) {
    ZipSpan span;
    span.end = in.Size();
    const std::vector<std::uint8_t> headers =
        in.ReadAt(0, static_cast<std::size_t>(std::min<std::uint64_t>(in.Size(), ImageHeadersSize)));
    const std::uint32_t imageEnd = ImageEnd(headers.data(), static_cast<std::uint32_t>(headers.size()));
    if (imageEnd == 0) return span;  // a plain ZIP, or a prefix the stub knows nothing of

    // The archive base, behind the options block when there is one.
    const std::uint64_t behind =
        imageEnd < in.Size() ? std::min<std::uint64_t>(in.Size() - imageEnd, OptionsMagicLength) : 0;
    span.start = ReadStubView(imageEnd, in.ReadAt(imageEnd, static_cast<std::size_t>(behind))).archiveBase;

    const std::uint32_t entry = SecurityEntry(headers);
    if (entry == 0) return span;
    const std::uint32_t table = ReadLe32(&headers[entry]), size = ReadLe32(&headers[entry + 4]);
    if (size == 0) return span;
    // The stub ends its archive at a table that lies behind the archive's
    // start and reaches exactly to the file's end; a signing tool puts it
    // nowhere else.
    if (table < span.start || table >= in.Size() || size != in.Size() - table)
        throw InputError(in.Name() + " may not be what was signed: its headers place a certificate table of " +
                         std::to_string(size) + " bytes at offset " + std::to_string(table) +
                         ", but a signing tool puts it at the file's end, behind the archive (the file is " +
                         std::to_string(in.Size()) + " bytes long)");
    CheckCertificateTable(in, table, size);
    span.end = table;
    span.certificateTable = table;
    span.certificateTableSize = size;
    return span;
}

}  // namespace mksfx
