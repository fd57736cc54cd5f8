#pragma once
// A packager's own face on the self-extractor: its icon, its version
// information, its title in place of "Kovarin Browser", and a manifest that
// asks for elevation. mksfx writes them as resources of the stub's image
// (resources.h); the stub's other resources stay as they are.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mksfx {

struct Branding {
    std::optional<std::string> icon;  // a .ico file (a path in UTF-8)
    // The version texts by their Windows names (FileVersion, ProductName...).
    // A key given again replaces its text; an empty text leaves the key out.
    std::map<std::string, std::string> versionInfo;
    std::optional<std::string> title;
    bool admin = false;  // the manifest asks for requireAdministrator

    bool Any() const { return icon || !versionInfo.empty() || title || admin; }
};

// The keys of --version-info, as Windows names them, in the order written.
extern const char* const VersionKeys[12];

// Takes "KEY=VALUE" of --version-info into `branding`. Throws a UsageError
// for an unknown key or a text that cannot be written.
void AddVersionInfo(Branding& branding, const std::string& argument);

// Checks the branding's texts before anything is read or written: a title
// of 1 to 127 UTF-16 units without control characters, version numbers that
// read as numbers. Throws a UsageError.
void CheckBranding(const Branding& branding);

// The stub's image with the branding's resources in place of its own icon,
// string, version and manifest resources; the image unchanged when the
// branding asks for nothing. `outputName` is the self-extractor's file name
// (the default OriginalFilename); `stubName` names the stub in messages.
// Throws an InputError for an icon file or a stub that cannot be used.
std::vector<std::uint8_t> BrandStub(const std::vector<std::uint8_t>& stub, const Branding& branding,
                                    const std::string& outputName, const std::string& stubName);

// -------------------------------------------------------- what --info shows --

struct IconImage {
    unsigned width = 0, height = 0, bitCount = 0;
    bool png = false;
    std::size_t bytes = 0;
};

struct ResourceView {
    std::string problem;                  // why the resources could not be read; empty when they were
    std::vector<IconImage> icon;          // the images of the first icon group
    std::optional<std::string> title;     // the stub's title string, UTF-8
    bool hasVersion = false;
    std::string fileVersion, productVersion;  // the numbers, "1.2.3.4"
    std::vector<std::pair<std::string, std::string>> versionTexts;  // as the first string table holds them
    std::string executionLevel;           // from the manifest; empty without one
};

ResourceView ViewResources(const std::vector<std::uint8_t>& image);

}  // namespace mksfx
