/*
 * Supplies inputs for the dialog tests and the DialogTest fixture they run in. OptionsBlockBytes
 * lays out a 256-byte options block, and EncryptedEntry encrypts a stored entry with a local copy
 * of the traditional PKWARE cipher that does not use the stub's CRC table. SetUp resets the
 * headless state, starts a run with no SelfImage and moves into a fresh work folder. UseArchive
 * then writes and opens the SFX, and TearDown checks the headless layer's failures and returns to
 * the saved folder.
 */
#include "support/dialog_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "archive/driver.h"
#include "ui/progress.h"
#include "archive/selection.h"
#include "platform/platform.h"
#include "archive/exit_codes.h"
#include "startup/options.h"
#include "startup/startup.h"
#include "ui/dialogs.h"

namespace {

// One step of the CRC-32 register, as the cipher's key schedule uses it.
std::uint32_t CrcStep(std::uint32_t crc, std::uint8_t byte) {
    crc ^= byte;
    // The bitwise form of the reflected CRC-32 step, so no table is needed.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    return crc;
}

struct Keys {
    std::uint32_t k0 = 0x12345678u, k1 = 0x23456789u, k2 = 0x34567890u;
    void Update(std::uint8_t plain) {
        k0 = CrcStep(k0, plain);
        // Each plaintext byte advances the three keys in turn; k1 uses the freshly updated k0, and
        // k2 uses the new k1.
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = CrcStep(k2, static_cast<std::uint8_t>(k1 >> 24));
    }
    std::uint8_t Stream() const {
        const std::uint32_t t = (k2 | 2) & 0xFFFF;
        // The keystream byte comes from the low 16 bits of k2 alone.
        return static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
    }
    std::uint8_t Encrypt(std::uint8_t plain) {
        const std::uint8_t cipher = plain ^ Stream();
        // The keys advance on the plaintext byte after the XOR, so decryption must XOR first and
        // then update with the result.
        Update(plain);
        return cipher;
    }
};

}  // namespace

std::vector<std::uint8_t> OptionsBlockBytes(std::uint8_t flags, const std::string& description,
                                            const std::string& folder, const std::string& command) {
    // Three marker bytes, the flags, then one length byte per text, then the texts back to back;
    // the block is then padded with zeros, or cut, to exactly 256 bytes.
    std::vector<std::uint8_t> block = {'@', 'K', 'V', flags, static_cast<std::uint8_t>(description.size()),
                                       static_cast<std::uint8_t>(folder.size()),
                                       static_cast<std::uint8_t>(command.size())};
    for (const std::string* text : {&description, &folder, &command}) block.insert(block.end(), text->begin(), text->end());
    block.resize(256, 0);
    return block;
}

ZipEntry EncryptedEntry(const std::string& name, const std::string& content, const std::string& password) {
    ZipEntry entry = StoredEntry(name, content);
    entry.flags |= 1;
    Keys keys;
    for (char c : password) keys.Update(static_cast<std::uint8_t>(c));
    std::vector<std::uint8_t> stored;
    // Eleven filler header bytes and then the check byte go through the same key stream as the
    // content. The data grows by 12 bytes, while crc32 and uncompressedSize stay those of the
    // plain content.
    for (int i = 0; i < 11; ++i) stored.push_back(keys.Encrypt(static_cast<std::uint8_t>(0x5A + 17 * i)));
    stored.push_back(keys.Encrypt(static_cast<std::uint8_t>(entry.crc32 >> 24)));  // the check byte
    for (char c : content) stored.push_back(keys.Encrypt(static_cast<std::uint8_t>(c)));
    entry.data = stored;
    return entry;
}

void DialogTest::SetUp() {
    headless::Reset();
    UseCrcTable();
    StartRun(INVALID_HANDLE_VALUE);
    char folder[PATH_MAX];
    // If getcwd fails, TearDown returns to "/".
    savedFolder_ = getcwd(folder, sizeof folder) ? folder : "/";
    char resolved[PATH_MAX];
    // Work() holds the scratch path with links resolved; if realpath fails, it holds the path as
    // given.
    work_ = realpath(scratch_.path().c_str(), resolved) ? std::string(resolved) + "/work" : scratch_.path() + "/work";
    mkdir(work_.c_str(), 0755);
    // A failed chdir stops SetUp at once.
    ASSERT_EQ(chdir(work_.c_str()), 0);
}

void DialogTest::TearDown() {
    // The message is streamed only when the check fails, so front() is read only on a non-empty
    // list.
    EXPECT_TRUE(headless::Failures().empty()) << "first: " << headless::Failures().front();
    self_.reset();
    if (chdir(savedFolder_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << savedFolder_;
    headless::Reset();
}

void DialogTest::UseArchive(const std::vector<ZipEntry>& entries, const std::vector<std::uint8_t>* options) {
    const std::string path = scratch_ / "setup.exe";
    WriteWholeFile(path, MakeSelfImage(BuildZip(entries), options));
    // The previous image is closed before the new one is opened and its run started.
    self_.reset();
    self_ = std::make_unique<OpenedSelfImage>(path);
}

// Calls the stub's global function, not this member.
INT_PTR DialogTest::RunMainDialog() { return ::RunMainDialog(); }

std::vector<std::string> DialogTest::BoxTexts() const {
    std::vector<std::string> texts;
    for (const headless::MessageBoxRecord& box : headless::MessageBoxes()) texts.push_back(box.text);
    return texts;
}

bool DialogTest::FileExists(const std::string& path) const {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}
