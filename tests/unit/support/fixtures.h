#pragma once
// Helpers shared by the native tests: scratch folders, SFX files built in
// memory, and the stub's process-wide state set up as start-up would.
#include <cstdint>
#include <string>
#include <vector>

// Allocates and builds the CRC table once for the test process.
void UseCrcTable();

// A fresh empty folder below the system's temporary folder, removed with its
// content when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteWholeFile(const std::string& path, const std::string& text);

// The bytes of an SFX file: a stub image of 32256 bytes whose headers say so
// (its content zeros), then the options block when given, then the archive.
std::vector<std::uint8_t> MakeSelfImage(const std::vector<std::uint8_t>& archive,
                                        const std::vector<std::uint8_t>* optionsBlock = nullptr);

// Starts a run (StartRun) with `path` opened as the SelfImage, as start-up
// does; closes it again when the object goes.
class OpenedSelfImage {
public:
    explicit OpenedSelfImage(const std::string& path);
    ~OpenedSelfImage();
    OpenedSelfImage(const OpenedSelfImage&) = delete;
    OpenedSelfImage& operator=(const OpenedSelfImage&) = delete;

private:
    void* handle_;  // closed by this object, whatever SelfImage.Handle holds by then
};

// While the object lives, the platform layer's disk takes only `room` more
// bytes: a write beyond them fails with ERROR_DISK_FULL, as on a full disk.
class SimulatedFullDisk {
public:
    explicit SimulatedFullDisk(std::int64_t room);
    ~SimulatedFullDisk();
    SimulatedFullDisk(const SimulatedFullDisk&) = delete;
    SimulatedFullDisk& operator=(const SimulatedFullDisk&) = delete;
};

// While the object lives, the platform layer refuses to make, remove or
// rename anything below `folder`, as Windows does in a folder the user may
// not write (ERROR_ACCESS_DENIED).
class WriteProtectedFolder {
public:
    explicit WriteProtectedFolder(const std::string& folder);
    ~WriteProtectedFolder();
    WriteProtectedFolder(const WriteProtectedFolder&) = delete;
    WriteProtectedFolder& operator=(const WriteProtectedFolder&) = delete;
};

// Runs a shell command; returns its exit status.
int RunCommand(const std::string& command);
