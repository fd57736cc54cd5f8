/*
 * Sets up the process-wide state the native tests share and the files they work on. A static
 * object fixes the time zone before any test runs, and UseCrcTable installs the stub's CRC table
 * once. ScratchFolder, SimulatedFullDisk and WriteProtectedFolder each hold a folder or a
 * platform-layer setting for their lifetime. MakeSelfImage assembles SFX bytes, and
 * OpenedSelfImage opens such a file and starts a run on it.
 */
#include "support/fixtures.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

#include "decode/self_image.h"
#include "decode/crc.h"
#include "platform/platform.h"
#include "platform/posix/simulated_disk.h"
#include "startup/options_block.h"
#include "startup/startup.h"
#include "tests/pe_image.h"

namespace {

// File times are checked in a zone with summer time, whatever the machine's.
struct TestTimeZone {
    TestTimeZone() {
        // This runs during static initialization, so every test sees the same zone.
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
} const UseTestTimeZone;

}  // namespace

void UseCrcTable() {
    static std::uint32_t table[256];
    // Only the first call builds the table; being static, it keeps CrcTable valid for the whole
    // process.
    if (CrcTable == nullptr) {
        CrcTable = table;
        BuildCrcTable();
    }
}

ScratchFolder::ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/sfx-test-XXXXXX";
    char* made = mkdtemp(&pattern[0]);
    // If mkdtemp fails, path_ stays empty and the destructor removes nothing.
    path_ = made ? made : "";
}

ScratchFolder::~ScratchFolder() {
    // Write permission is restored first, so read-only files and folders left by tests can be
    // deleted.
    if (!path_.empty()) RunCommand("chmod -R u+w '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'");
}

SimulatedFullDisk::SimulatedFullDisk(std::int64_t room) { SetSimulatedDiskRoom(room); }

SimulatedFullDisk::~SimulatedFullDisk() { SetSimulatedDiskRoom(-1); }

WriteProtectedFolder::WriteProtectedFolder(const std::string& folder) { SetWriteProtectedFolder(folder.c_str()); }

WriteProtectedFolder::~WriteProtectedFolder() { SetWriteProtectedFolder(""); }

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteWholeFile(const std::string& path, const std::string& text) {
    WriteWholeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> MakeSelfImage(const std::vector<std::uint8_t>& archive,
                                        const std::vector<std::uint8_t>* optionsBlock) {
    std::vector<std::uint8_t> image = pe_image::StubLike(StubImageSize);
    if (optionsBlock) image.insert(image.end(), optionsBlock->begin(), optionsBlock->end());
    image.insert(image.end(), archive.begin(), archive.end());
    return image;
}

OpenedSelfImage::OpenedSelfImage(const std::string& path) {
    UseCrcTable();
    handle_ = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
    // StartRun gets the handle even when opening failed.
    StartRun(handle_);
}

OpenedSelfImage::~OpenedSelfImage() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    // SelfImage.Handle is cleared only while it still holds this handle, so the handle of a newer
    // image is kept.
    if (SelfImage.Handle == handle_) SelfImage.Handle = INVALID_HANDLE_VALUE;
}

int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    // Gives -1 when the shell did not exit normally, e.g. when it was ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
