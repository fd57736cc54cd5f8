/*
 * Drives the stub's stored and Deflate decoders over test data and reads back what they wrote, and
 * offers a bit-level Deflate writer for building streams by hand. DecodeEntryData puts the data
 * behind a junk prefix in a scratch file and opens it as the SelfImage. It then presets the
 * ExtractState fields the driver would set, runs one decoder and collects the CRC, fault, bytes
 * consumed and output. DecodeArchive walks a real ZIP with VerifyArchive, StartWalk and NextEntry,
 * checks the password on encrypted entries and decodes each accepted one the same way. BitWriter,
 * CanonicalCodes and PutDynamicHeader together emit dynamic-block headers whose code lengths the
 * tests choose.
 */
#include "support/decode_harness.h"

#include <sys/stat.h>

#include "archive/driver.h"
#include "archive/directory.h"
#include "decode/extract_state.h"
#include "archive/records.h"
#include "decode/decode.h"
#include "platform/platform.h"
#include "startup/options.h"
#include "startup/startup.h"
#include "support/fixtures.h"

namespace {

// A fixed junk prefix, so that the data does not start at file offset 0.
constexpr std::size_t LeadBytes = 7;

// Many entries are decoded per test: they share one scratch folder for the
// process, made again should a test have removed it.
ScratchFolder& Scratch() {
    static ScratchFolder folder;
    mkdir(folder.path().c_str(), 0700);
    return folder;
}

}  // namespace

void PrintTo(DecodeFault fault, std::ostream* out) {
    static const char* const names[] = {
        "NotStopped", "StopInputEnded", "StopOutputEnded", "StopInvalidLiteralCode", "StopInvalidDistanceCode",
        "StopNoDistanceCode", "StopBadCodeLengthCode", "StopInvalidCodeLength", "StopRepeatPastLengths",
        "StopBadLiteralCode", "StopBadDistanceCode",
    };
    static_assert(sizeof names / sizeof names[0] == StopBadDistanceCode + 1, "a name for every fault");
    // A value past the table is printed as a number: 11 gives "DecodeFault 11".
    if (fault < sizeof names / sizeof names[0]) *out << names[fault];
    else *out << "DecodeFault " << static_cast<int>(fault);
}

DecodedEntry DecodeEntryData(const std::vector<std::uint8_t>& data, const DecodeSetup& setup) {
    UseCrcTable();
    // The image holds LeadBytes filler bytes, then the entry data, then setup.after, so a decoder
    // that reads past its input finds those bytes and not the end of the file.
    std::vector<std::uint8_t> image(LeadBytes, 0xA5);
    image.insert(image.end(), data.begin(), data.end());
    image.insert(image.end(), setup.after.begin(), setup.after.end());
    const std::string imagePath = Scratch() / "image.bin";
    const std::string outputPath = Scratch() / "output.bin";
    WriteWholeFile(imagePath, image);

    DecodedEntry result;
    // The keys are saved across the OpenedSelfImage construction, which starts a run, and put back
    // after it, so an encrypted entry decodes with the keys the caller set.
    const CipherKeyState keys = ExtractState.CipherKeys;  // set by the caller for an encrypted entry
    OpenedSelfImage opened(imagePath);
    ExtractState.CipherKeys = keys;
    ExtractPass.CancelRequested = setup.cancelRequested;
    // Positions the SelfImage at the entry's first byte, offset 7, just past the prefix.
    SeekArchive(static_cast<std::int32_t>(LeadBytes), SeekFromStart);
    ExtractState.OutputHandle = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ExtractState.CurrentHeader = LocalEntryHeader{};
    ExtractState.CurrentHeader.flags = setup.flags;
    ExtractState.CurrentHeader.method = setup.method;
    // A negative remainingInput means the whole data; any other value gives the decoder less or
    // more input than the data holds, e.g. 4 for 10 data bytes, so it can run into setup.after.
    ExtractState.RemainingInput = static_cast<std::int32_t>(setup.remainingInput < 0 ? static_cast<std::int64_t>(data.size())
                                                                        : setup.remainingInput);
    ExtractState.RunningCrc = 0xFFFFFFFFu;
    ExtractState.EntryIncomplete = false;
    ExtractState.RemainingOutput = 0xFFFFFFFFu;  // no declared size to hold the output to
    ExtractState.OutputRefused = false;
    DecodingStopped = NotStopped;  // the stored copy leaves it alone
    if (setup.method == 0) {
        CopyStoredEntry();
    } else {
        DecodeDeflateEntry();
    }
    // RunningCrc starts at all ones and is inverted at the end, giving the usual CRC-32; with no
    // output the result is 0.
    result.crc = ExtractState.RunningCrc ^ 0xFFFFFFFFu;
    result.incomplete = ExtractState.EntryIncomplete;
    result.fault = DecodingStopped;
    // Bytes read since the entry's start: a decoder that stops with the file at offset 17 consumed
    // 10.
    result.consumed = static_cast<std::int64_t>(SelfImagePosition()) - static_cast<std::int64_t>(LeadBytes);
    // The handle is closed before the file is read back, and reset so nothing later writes through
    // the closed handle.
    CloseHandle(ExtractState.OutputHandle);
    ExtractState.OutputHandle = INVALID_HANDLE_VALUE;
    result.bytes = ReadWholeFile(outputPath);
    return result;
}

std::vector<ArchiveEntryOutcome> DecodeArchive(const std::string& zipPath, const std::string& password) {
    UseCrcTable();
    std::vector<ArchiveEntryOutcome> outcomes;
    OpenedSelfImage opened(zipPath);
    // The bare ZIP, walked as the stub walks the archive behind its image.
    SelfImage.ArchiveBase = 0;
    // The loop below needs Walk.ArchiveVerified, so an archive that fails the check yields no
    // outcomes.
    VerifyArchive();
    const std::string outputPath = Scratch() / "entry.bin";
    StartWalk();
    while (Walk.ArchiveVerified && NextEntry() == WalkEntry) {
        ArchiveEntryOutcome outcome;
        outcome.flags = ExtractState.CurrentHeader.flags;
        outcome.method = ExtractState.CurrentHeader.method;
        outcome.headerCrc = ExtractState.CurrentHeader.crc32;
        outcome.name.assign(Walk.WalkName.data(), Walk.WalkName.size());
        outcome.passwordFits = true;
        if (ExtractState.CurrentHeader.flags & FlagEncrypted) {
            std::uint8_t header[2 * EncryptionHeaderSize];
            // Reads the encryption header in front of an encrypted entry's data, leaving the file
            // at the data the decoder reads.
            ReadSelfImage(header, EncryptionHeaderSize);
            // The buffer's second half gets a copy of the header as read.
            for (int i = 0; i < EncryptionHeaderSize; ++i) header[EncryptionHeaderSize + i] = header[i];
            outcome.passwordFits = CheckEncryptionHeader(header, EncryptionHeaderSize, ExtractState.CurrentHeader.flags,
                                                         TimeAndDate(ExtractState.CurrentHeader), ExtractState.CurrentHeader.crc32,
                                                         String(password.c_str()));
        }
        // An entry whose check fails is recorded with decoded left empty.
        if (outcome.passwordFits) {
            ExtractState.OutputHandle = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
            ExtractState.RunningCrc = 0xFFFFFFFFu;
            // The header already read is not decoder input: compressedSize 50 with the flag set
            // leaves 50 minus EncryptionHeaderSize.
            ExtractState.RemainingInput = static_cast<std::int32_t>(ExtractState.CurrentHeader.compressedSize) -
                             ((ExtractState.CurrentHeader.flags & FlagEncrypted) ? EncryptionHeaderSize : 0);
            ExtractState.EntryIncomplete = false;
            ExtractState.RemainingOutput = 0xFFFFFFFFu;  // no declared size to hold the output to
            ExtractState.OutputRefused = false;
            // Only stored and deflated entries are decoded; any other method leaves an empty
            // output file and a CRC of 0. fault and consumed are not filled in on this path.
            if (ExtractState.CurrentHeader.method == MethodStored) CopyStoredEntry();
            if (ExtractState.CurrentHeader.method == MethodDeflated) DecodeDeflateEntry();
            outcome.decoded.crc = ExtractState.RunningCrc ^ 0xFFFFFFFFu;
            outcome.decoded.incomplete = ExtractState.EntryIncomplete;
            CloseHandle(ExtractState.OutputHandle);
            ExtractState.OutputHandle = INVALID_HANDLE_VALUE;
            outcome.decoded.bytes = ReadWholeFile(outputPath);
        }
        outcomes.push_back(outcome);
    }
    return outcomes;
}

// Bits go least significant first into the current byte, and a new zero byte is appended whenever
// bitPos_ is 0: Put(5, 3) on an empty writer gives byte 0x05 with bitPos_ 3.
void BitWriter::Put(std::uint32_t value, unsigned bits) {
    for (unsigned i = 0; i < bits; ++i) {
        if (bitPos_ == 0) bytes_.push_back(0);
        if ((value >> i) & 1) bytes_.back() |= static_cast<std::uint8_t>(1u << bitPos_);
        bitPos_ = (bitPos_ + 1) & 7;
    }
}

void BitWriter::PutCode(std::uint32_t code, unsigned length) {
    // Sends the code from its top bit down: code 6 of length 3 puts 1, 1, 0.
    for (unsigned i = length; i-- > 0;) Put((code >> i) & 1, 1);
}

// Ends the current byte: its unused high bits stay zero and the next Put appends a new byte; when
// already aligned nothing changes.
void BitWriter::AlignToByte() { bitPos_ = 0; }

// Eight bits, low first; the byte lands whole in one element of bytes_ only at a byte boundary.
void BitWriter::PutByte(std::uint8_t byte) { Put(byte, 8); }

// Each length must be 0 to 16. count[0] is cleared so that unused symbols do not shift the first
// codes.
std::vector<std::uint32_t> CanonicalCodes(const std::vector<unsigned>& lengths) {
    unsigned count[17] = {};
    for (unsigned len : lengths) ++count[len];
    count[0] = 0;
    std::uint32_t nextCode[17] = {};
    std::uint32_t code = 0;
    // Example: lengths {2, 1, 3, 3} give nextCode 0, 2, 6 for lengths 1, 2, 3, so the codes come
    // out 2, 0, 6, 7.
    for (unsigned bits = 1; bits <= 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        nextCode[bits] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size(), 0);
    for (std::size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i] != 0) codes[i] = nextCode[lengths[i]]++;
    return codes;
}

void PutDynamicHeader(BitWriter& out, bool last, const std::vector<unsigned>& literalLengths,
                      const std::vector<unsigned>& distanceLengths) {
    static const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    // The BFINAL bit, then block type 2, dynamic Huffman.
    out.Put(last ? 1 : 0, 1);
    out.Put(2, 2);
    // HLIT and HDIST: the sizes must be 257 to 288 and 1 to 32 to fit the 5-bit fields.
    out.Put(static_cast<std::uint32_t>(literalLengths.size() - 257), 5);
    out.Put(static_cast<std::uint32_t>(distanceLengths.size() - 1), 5);
    // An HCLEN of 15 sends all 19 code-length code lengths.
    out.Put(19 - 4, 4);
    // Symbols 0 to 15 get length 4 and the repeat symbols 16 to 18 get length 0, so each length is
    // sent as one code and no runs are used.
    for (unsigned symbol : order) out.Put(symbol < 16 ? 4 : 0, 3);
    // Sixteen 4-bit codes: the canonical code of length symbol s is s itself.
    for (unsigned len : literalLengths) out.PutCode(len, 4);
    for (unsigned len : distanceLengths) out.PutCode(len, 4);
}
