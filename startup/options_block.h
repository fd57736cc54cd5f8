#pragma once
// The layout of the SelfImage behind the stub's image and the flag rules of
// the OptionsBlock. Free of platform calls, so the packaging tool shares it.
#include <cstdint>

// The OptionsBlock or the archive follows directly behind the stub's image,
// which ends where its own headers say (startup/image_end.h). This is the
// image length of the earlier stubs (the shipped one is padded to 32768
// bytes now, cmake/win32-stub.cmake); the stub takes it for a SelfImage whose
// first bytes are not an image's headers, and the tests' stand-in stubs have it.
constexpr std::uint32_t StubImageSize = 32256;     // 0x7E00
constexpr std::uint32_t OptionsBlockSize = 256;

// Offsets inside the OptionsBlock.
constexpr unsigned OptionsMagicLength = 3;          // "@KV"
constexpr unsigned OptionsFlagsOffset = 3;
constexpr unsigned OptionsDescriptionLengthOffset = 4;
constexpr unsigned OptionsFolderLengthOffset = 5;
constexpr unsigned OptionsCommandLengthOffset = 6;
constexpr unsigned OptionsTextsOffset = 7;

// Flag bits.
constexpr std::uint8_t OptionAllowFileList = 0x02;
constexpr std::uint8_t OptionHideOverwriteSwitch = 0x04;
constexpr std::uint8_t OptionOverwriteMask = 0x18;
constexpr std::uint8_t OptionOverwriteOn = 0x08;    // bits 3-4 exactly 01: overwrite starts on
// Set: the three texts are UTF-8. Clear: they are in the ANSI code page of
// the system the SFX runs on, as older packers wrote them (and older stubs,
// which ignore the bit, read them).
constexpr std::uint8_t OptionTextsUtf8 = 0x20;
// Set: installer mode. The dialog asks for no folder, the command starts in
// the folder extracted into and is waited for, the run ends with its exit
// code, and the fresh folder of "##" is removed afterwards. Older stubs
// ignore the bit.
constexpr std::uint8_t OptionInstallerMode = 0x40;

inline bool FlagsAllowFileList(std::uint8_t flags) { return (flags & OptionAllowFileList) != 0; }
inline bool FlagsHideOverwriteSwitch(std::uint8_t flags) { return (flags & OptionHideOverwriteSwitch) != 0; }
inline bool FlagsInstallerMode(std::uint8_t flags) { return (flags & OptionInstallerMode) != 0; }
inline bool FlagsOverwriteDefault(std::uint8_t flags) { return (flags & OptionOverwriteMask) == OptionOverwriteOn; }
