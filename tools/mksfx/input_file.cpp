/*
 * Wraps a C stdio file opened for binary reading, with its length taken once at open, and turns
 * every failed open, seek or read into an InputError that names the file. ReadAt seeks before each
 * read, so random reads and ReadSome's sequential reads share one file position.
 */
#include "input_file.h"

#include <cerrno>
#include <cstring>

#include "errors.h"

namespace mksfx {

InputFile::InputFile(const std::filesystem::path& path) : name_(path.string()) {
#ifdef _WIN32
    file_ = _wfopen(path.c_str(), L"rb");
#else
    file_ = std::fopen(path.c_str(), "rb");
#endif
    if (file_ == nullptr) throw InputError("cannot open " + name_ + ": " + std::strerror(errno));
    std::error_code error;
    // The size comes from the file system, not from the open stream; ReadAt checks every range
    // against it.
    size_ = std::filesystem::file_size(path, error);
    if (error) {
        // Closed by hand because a constructor that throws never runs the destructor.
        std::fclose(file_);
        throw InputError("cannot read " + name_ + ": " + error.message());
    }
}

InputFile::~InputFile() { std::fclose(file_); }

void InputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
#ifdef _WIN32
    const bool placed = _fseeki64(file_, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    const bool placed = fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
    // A count of zero passes all three tests, so a zero-length call only moves the position, which
    // Rewind relies on; with size 100, offset 90 and count 20 the sum 110 exceeds the size and
    // throws.
    if (!placed || offset + count > size_ || std::fread(buffer, 1, count, file_) != count)
        throw InputError("cannot read " + name_ + ": it ends early or is damaged (" + std::to_string(count) +
                         " bytes at offset " + std::to_string(offset) + ")");
}

std::vector<std::uint8_t> InputFile::ReadAt(std::uint64_t offset, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    if (count > 0) ReadAt(offset, bytes.data(), count);
    return bytes;
}

std::size_t InputFile::ReadSome(void* buffer, std::size_t count) {
    const std::size_t got = std::fread(buffer, 1, count, file_);
    if (got == 0 && std::ferror(file_)) throw InputError("cannot read " + name_ + ": " + std::strerror(errno));
    return got;
}

std::filesystem::path PathFromUtf8(const std::string& text) {
    try {
        return std::filesystem::u8path(text);
    } catch (const std::exception&) {
        throw InputError("the path \"" + Shown(text) + "\" is not valid UTF-8");
    }
}

}  // namespace mksfx
