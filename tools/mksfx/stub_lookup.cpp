#include "stub_lookup.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "errors.h"
#include "input_file.h"
#include "startup/image_end.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace mksfx {

namespace {

// The folder of the running program, links resolved: a mksfx linked into
// ~/bin still finds the stub of the install it belongs to.
fs::path ToolFolder(const char* argv0) {
#ifdef _WIN32
    char path[MAX_PATH * 2];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length > 0 && length < sizeof path) return fs::path(path).parent_path();
#else
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) return self.parent_path();
#endif
    return fs::absolute(argv0).parent_path();
}

struct Lookup {
    std::optional<fs::path> found;
    std::string looked;  // every place tried, one per line, for the message when none is there
};

Lookup FindStub(const std::optional<std::string>& given, const char* argv0) {
    Lookup lookup;
    if (given) {
        lookup.found = PathFromUtf8(*given);
        return lookup;
    }
    auto tryPlace = [&](const fs::path& path, const std::string& what) {
        std::error_code error;
        if (fs::is_regular_file(path, error)) {
            lookup.found = path;
            return true;
        }
        lookup.looked += "\n  " + path.string() + " is not there (" + what + ")";
        return false;
    };
    const fs::path folder = ToolFolder(argv0);
    if (tryPlace(folder / "sfx.exe", "beside mksfx")) return lookup;
#ifdef MKSFX_STUB_DATA_DIR
    // The install's data folder, relative to its program folder, so that an
    // install tree moved elsewhere still works.
    if (tryPlace((folder / MKSFX_STUB_DATA_DIR / "sfx.exe").lexically_normal(), "the install's data folder"))
        return lookup;
#endif
    const char* named = std::getenv(StubVariable);
    if (named == nullptr || *named == '\0') {
        lookup.looked += std::string("\n  $") + StubVariable + " is not set";
        return lookup;
    }
    tryPlace(named, std::string("named by $") + StubVariable);
    return lookup;
}

std::string NoStubMessage(const std::string& lead, const Lookup& lookup) {
    return lead + "; looked at:" + lookup.looked +
           "\nName one with --stub FILE or " + StubVariable + "=FILE.";
}

}  // namespace

std::uint32_t ImageEndOf(InputFile& file) {
    const std::vector<std::uint8_t> headers =
        file.ReadAt(0, static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), ImageHeadersSize)));
    return ImageEnd(headers.data(), static_cast<std::uint32_t>(headers.size()));
}

std::vector<std::uint8_t> ReadStub(const std::optional<std::string>& given, const char* argv0) {
    const Lookup lookup = FindStub(given, argv0);
    if (!lookup.found) throw InputError(NoStubMessage("no stub sfx.exe found", lookup));
    const fs::path& path = *lookup.found;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) throw InputError("the stub " + path.string() + " is not there");
    InputFile stub(path);
    // The stub takes the end of its image from its own headers, and the
    // OptionsBlock and the archive follow there: a stub is its image alone.
    const std::uint32_t imageEnd = ImageEndOf(stub);
    if (imageEnd == 0)
        throw InputError("the stub " + path.string() + " is not a Windows program: no image headers at its start");
    if (imageEnd != stub.Size())
        throw InputError("the stub " + path.string() + " is " + std::to_string(stub.Size()) +
                         " bytes long, but its headers describe an image of " + std::to_string(imageEnd) +
                         " bytes; a stub is its image and nothing more");
    return stub.ReadAt(0, imageEnd);
}

std::string DescribeStub(const std::optional<std::string>& given, const char* argv0) {
    const Lookup lookup = FindStub(given, argv0);
    if (!lookup.found) return NoStubMessage("none found", lookup);
    try {
        const std::vector<std::uint8_t> image = ReadStub(lookup.found->string(), argv0);
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08lX",
                      crc32(0, image.data(), static_cast<uInt>(image.size())) & 0xFFFFFFFFul);
        return lookup.found->string() + " (" + std::to_string(image.size()) + " bytes, CRC-32 " + crc + ")";
    } catch (const InputError& problem) {
        return problem.what();
    }
}

}  // namespace mksfx
