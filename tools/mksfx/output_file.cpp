/*
 * Writes the self-extractor into a uniquely named temporary file beside the target and puts it in
 * place only on Commit, so a failed or interrupted run leaves any earlier target untouched. The
 * constructor records the temporary's name in a fixed buffer and installs SIGINT and SIGTERM
 * handlers that remove it; the destructor closes the stream, removes the file unless Commit got to
 * its end, and clears the buffer. Write and Seek keep position_ in step with the stream. Commit
 * comes last: it flushes, closes, sets the final length and renames.
 */
#include "output_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "errors.h"
#include "input_file.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mksfx {

namespace {

// The temporary file to remove when the user interrupts the tool, in the
// form the platform's remove call takes (names are UTF-16 on Windows).
#ifdef _WIN32
wchar_t InterruptedTemporary[4096];
#else
// A fixed array rather than a std::string, so the handler reads it without allocating; an empty
// first character means there is nothing to remove.
char InterruptedTemporary[4096];
#endif

void RemoveFile(const std::string& utf8Path) {
#ifdef _WIN32
    _wremove(PathFromUtf8(utf8Path).c_str());
#else
    std::remove(utf8Path.c_str());
#endif
}

extern "C" void RemoveTemporaryAndExit(int signal) {
    if (InterruptedTemporary[0] != 0) {
#ifdef _WIN32
        _wremove(InterruptedTemporary);
#else
        std::remove(InterruptedTemporary);
#endif
    }
    // Restoring the default action and raising again ends the process as the signal normally
    // would, with its usual exit status.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::string Reason() { return std::strerror(errno); }

}  // namespace

OutputFile::OutputFile(const std::string& target) : target_(target) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Checked first so that a folder gives a plain message instead of a failed rename at the end.
    if (fs::is_directory(PathFromUtf8(target), error))
        throw OutputError("cannot write " + target + ": it is a folder");

    // Beside the target, so that the final rename stays on one file system.
    const std::string stem = target + ".mksfx-";
    // Up to 100 names are tried; only EEXIST, a name already taken, moves on to the next, and any
    // other failure ends the loop with its errno.
    for (unsigned attempt = 0; attempt < 100 && file_ == nullptr; ++attempt) {
#ifdef _WIN32
        // The process id and attempt number form the name, e.g. "out.exe.mksfx-4120-0"; _O_EXCL
        // refuses a name that exists.
        temporary_ = stem + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
        const int fd = _wopen(PathFromUtf8(temporary_).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, 0666);
        if (fd >= 0) file_ = _fdopen(fd, "wb");
#else
        temporary_ = stem + "XXXXXX";
        const int fd = mkstemp(&temporary_[0]);
        if (fd >= 0) {
            // mkstemp makes the file private; give it the mode of any new file.
            const mode_t mask = umask(0);
            umask(mask);
            fchmod(fd, 0777 & ~mask);
            file_ = fdopen(fd, "wb");
        }
#endif
        if (file_ == nullptr && errno != EEXIST) break;
    }
    if (file_ == nullptr) throw OutputError("cannot create a file beside " + target + ": " + Reason());

#ifdef _WIN32
    // At most size minus one characters are copied and the last element stays zero from static
    // initialisation, so the name is always terminated.
    std::wcsncpy(InterruptedTemporary, PathFromUtf8(temporary_).c_str(), std::size(InterruptedTemporary) - 1);
#else
    std::strncpy(InterruptedTemporary, temporary_.c_str(), sizeof InterruptedTemporary - 1);
#endif
    std::signal(SIGINT, RemoveTemporaryAndExit);
    std::signal(SIGTERM, RemoveTemporaryAndExit);
}

OutputFile::~OutputFile() {
    if (file_ != nullptr) std::fclose(file_);
    // Any run that does not reach the end of Commit, an exception included, ends here with the
    // temporary removed.
    if (!committed_) RemoveFile(temporary_);
    InterruptedTemporary[0] = '\0';
}

void OutputFile::Fail(const std::string& what) const {
    throw OutputError("cannot write " + target_ + ": " + what);
}

void OutputFile::Write(const void* bytes, std::size_t count) {
    if (count == 0) return;
    if (std::fwrite(bytes, 1, count, file_) != count) Fail(Reason());
    position_ += count;
}

void OutputFile::Seek(std::uint64_t position) {
#ifdef _WIN32
    const int result = _fseeki64(file_, static_cast<__int64>(position), SEEK_SET);
#else
    const int result = fseeko(file_, static_cast<off_t>(position), SEEK_SET);
#endif
    if (result != 0) Fail(Reason());
    position_ = position;
}

void OutputFile::Commit(std::uint64_t finalLength) {
    const bool flushed = std::fflush(file_) == 0;
    // Captured before fclose, which may change errno.
    const std::string flushReason = Reason();
    const bool closed = std::fclose(file_) == 0;
    // Cleared at once so the destructor never closes the stream again, even when a Fail below
    // throws.
    file_ = nullptr;
    if (!flushed) Fail(flushReason);
    if (!closed) Fail(Reason());

    std::error_code error;
    const std::filesystem::path temporary = PathFromUtf8(temporary_);
    // When the length on disk differs from finalLength, resize_file cuts it, or extends it with
    // zeros, to exactly that length.
    if (std::filesystem::file_size(temporary, error) != finalLength) {
        std::filesystem::resize_file(temporary, finalLength, error);
        if (error) Fail(error.message());
    }
#ifdef _WIN32
    // MOVEFILE_REPLACE_EXISTING lets the finished file replace an existing target, as rename does
    // on POSIX.
    if (!MoveFileExW(temporary.c_str(), PathFromUtf8(target_).c_str(), MOVEFILE_REPLACE_EXISTING))
        Fail("the finished file could not replace it (error " + std::to_string(GetLastError()) + ")");
#else
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) Fail(Reason());
#endif
    // Set only after the rename, so every earlier Fail leaves the temporary for the destructor to
    // remove.
    committed_ = true;
}

}  // namespace mksfx
