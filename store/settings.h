#pragma once
// The main settings file and the records both programs keep of it.
//
// File: [Setting] holds the header (global values, the profile count and one
// section number per slot, plus the service's "Device" flag); [Profile<N>Setting]
// (N = 0..5) holds one profile each; a single-profile exchange file holds one
// profile in [ProfileSetting]. Integers are decimal, colours are 0x00BBGGRR
// written in decimal, button records are checksummed hex blocks.
//
// None of these functions throws or fails loudly: missing files and keys read
// as defaults, out-of-range values are replaced by validation, and writes
// return false only for the caller's information.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/ini/outcome.h"
#include "store/macro_body.h"
#include "store/wide_text.h"

namespace platform::ini {
class File;
class Batch;
}

inline constexpr int kProfileSlots = 6;
inline constexpr int kLevels = 7;
inline constexpr int kButtons = 8;
inline constexpr int kPrograms = 8;
inline constexpr std::size_t kNameChars = 50;   // 49 units + terminator
inline constexpr std::size_t kPathChars = 260;  // 259 units + terminator

inline constexpr std::uint8_t kFunctionMacro = 0xA6;
inline constexpr std::uint8_t kFunctionRecoil = 0xA7;
inline constexpr std::uint8_t kFunctionNone = 0xAB;

// ---- Button record: 380 bytes, stored as a checksummed hex block ----------
//   0   button number 1..8          1  function code
//   2   event count                 3  reserved
//   4   MacroBody (368 bytes)       372 repeat type   373 repeat count
//   374 reserved (2 bytes)          376 profile number, int32 little-endian
struct ButtonRecord {
    std::uint8_t button = 0;
    std::uint8_t function = 0;
    std::uint8_t eventCount = 0;
    std::uint8_t reserved = 0;
    MacroBody body;
    std::uint8_t repeatType = 0;
    std::uint8_t repeatCount = 0;
    std::uint16_t reserved2 = 0;
    std::int32_t profileNumber = -1;

    friend bool operator==(const ButtonRecord&, const ButtonRecord&) = default;
};

inline constexpr std::size_t kButtonRecordBytes = 380;

std::array<std::uint8_t, kButtonRecordBytes> EncodeButtonRecord(const ButtonRecord& record);
ButtonRecord DecodeButtonRecord(std::span<const std::uint8_t, kButtonRecordBytes> bytes);

// 0xA0..0xAB, 0xB0..0xBA, 0xC0..0xC7, 0xD0..0xD6.
bool IsValidFunctionCode(int code);
// Button b (1..8): number b, the button's default function code, everything
// else 0 and profile number -1. Button 8's default code is 0x00.
ButtonRecord DefaultButtonRecord(int button);

// ---- Profile record --------------------------------------------------------
// A default-constructed record has zero colours, levels and button records;
// DefaultProfileRecord() gives what a missing file reads as.
struct ProfileRecord {
    std::int32_t group = 0;                           // "GroupID"
    WideText<kNameChars> name{};                      // "Profil_Name"
    std::int32_t currentLevel = 3;                    // "DPI_Cur"
    std::array<std::int32_t, kLevels> levelColors{};  // "DPI_Color%d"
    std::array<std::int32_t, kLevels> levelValues{};  // "DPI_Value%d"
    std::int32_t pollingRate = 2;                     // "POLLRATE_VALUE"
    std::int32_t lightingOn = 1;                      // "Enable_light"
    std::int32_t colorCycling = 0;                    // "Cycle_enable"
    std::int32_t lightingEffect = 0;                  // "light_type"
    std::array<std::int32_t, kLevels> lightingColors{};  // "light_Color%d"
    std::array<std::int32_t, kLevels> cycleColors{};     // "light_Cycle%d"
    std::int32_t brightnessColorId = 0;               // "light_bright_colorID"
    std::int32_t brightness = 5;                      // "light_bright"
    std::int32_t lightingSpeed = 3;                   // "light_speed"
    std::int32_t doubleClickSpeed = 4;                // "DBClick_Speed"
    std::int32_t wheelSpeed = 3;                      // "Scroll_Speed"
    std::int32_t pointerSpeed = 5;                    // "Mouse_Speed"
    std::int32_t pageScrolling = 0;                   // "scroll_page"
    std::int32_t pointerPrecision = 0;                // "mouse_enhance"
    WideText<kPathChars> picture{};                   // "SYNCFilesPath"
    std::array<WideText<kPathChars>, kPrograms> programPaths{};  // "ExePath%d"
    std::array<WideText<kPathChars>, kPrograms> programNames{};  // "ExeName%d"
    std::array<ButtonRecord, kButtons> buttons{};     // "ButtonAssigned%d"

    friend bool operator==(const ProfileRecord&, const ProfileRecord&) = default;
};

// ---- Settings record -------------------------------------------------------
// As above: DefaultSettingsRecord() is the missing file's content.
// The header section's values, also read on their own (ReadSettingsHeader):
// the whole record is large.
struct SettingsHeader {
    std::int32_t languageId = 2;      // "lan_id"
    std::int32_t trayIcon = 1;        // "Show_TrayIcon"
    std::int32_t onScreenDisplay = 1; // "Show_OSD"
    std::int32_t profileCount = 6;    // "Totle"
    std::int32_t currentProfile = 0;  // "Current"
    std::int32_t activeProfile = 0;   // "Active"
    WideText<kPathChars> backgroundPicture{};  // "BGFilesPath"

    friend bool operator==(const SettingsHeader&, const SettingsHeader&) = default;
};

struct SettingsRecord : SettingsHeader {
    std::array<std::int32_t, kProfileSlots> sectionNumbers{};  // "0".."5"
    std::array<ProfileRecord, kProfileSlots> profiles{};

    friend bool operator==(const SettingsRecord&, const SettingsRecord&) = default;
};

// The seven default level colours: red, green, blue, yellow, cyan, magenta,
// white.
inline constexpr std::array<std::int32_t, kLevels> kDefaultLevelColors = {
    255, 65280, 16711680, 65535, 16776960, 16711935, 16777215};

// What reading a missing file gives.
ProfileRecord DefaultProfileRecord();
SettingsRecord DefaultSettingsRecord();

// The clear records (what `Gaming` holds before its first read): language,
// tray icon, on-screen display and active slot -1; per profile group, current
// level, level values, polling rate, lighting on, effect, brightness, speed,
// the three speeds, page scrolling and precision -1; texts empty; button
// records zero except number b, code 0xFF and profile number -1. Fields the
// clear record does not name (count, current slot, section numbers, colours,
// colour cycling, brightness colour id) are 0.
ProfileRecord ClearProfileRecord();
SettingsRecord ClearSettingsRecord();

// ---- Reading and writing ---------------------------------------------------

// Reads the header and, for each slot below the profile count read (at most
// six), the profile from section "Profile<N>Setting" with N the slot's section
// number. Slots at or beyond the count keep their previous content.
void ReadSettings(const std::string& path, SettingsRecord& settings);
void ReadSettings(const platform::ini::File& file, SettingsRecord& settings);

// Writes the header and each used slot's profile into its section, in one
// atomic replace of the file. Sections no slot uses stay as they are.
platform::ini::WriteOutcome WriteSettings(const SettingsRecord& settings, const std::string& path);

// Writes only the header section [Setting] (global values, the count and the
// used slots' section numbers); profile sections stay as they are.
platform::ini::WriteOutcome WriteSettingsHeader(const SettingsRecord& settings, const std::string& path);

// One profile from or to section "Profile<N>Setting", or "ProfileSetting"
// when `exchange` is set (N is then ignored).
void ReadProfile(const std::string& path, int section, bool exchange, ProfileRecord& profile);
void ReadProfile(const platform::ini::File& file, int section, bool exchange, ProfileRecord& profile);
platform::ini::WriteOutcome WriteProfile(const ProfileRecord& profile, const std::string& path, int section, bool exchange);

// Range rules and replacements. ValidateSettings validates the header and
// each used slot's profile without forced defaults.
void ValidateSettings(SettingsRecord& settings);

// The header of the file at `path` alone, read and validated as ReadSettings
// and ValidateSettings leave it; the profiles are not read.
SettingsHeader ReadSettingsHeader(const std::string& path);
void ValidateProfile(ProfileRecord& profile, bool forceDefaults);

// Single values written by the service.
platform::ini::WriteOutcome WriteDeviceFlag(const std::string& path, int value);                 // [Setting] Device
platform::ini::WriteOutcome WriteCurrentLevel(const std::string& path, int section, int level);  // [Profile<N>Setting] DPI_Cur

// The load sequence of both programs: read, validate, and when the file did
// not exist write the validated record so that a first start leaves a
// complete file of defaults. Returns true when the file existed.
bool LoadSettings(const std::string& path, SettingsRecord& settings);

// Section names.
std::string ProfileSectionName(int section, bool exchange);
// True when the file holds a single-profile configuration (its section
// "ProfileSetting"); anything else is no profile to import.
bool IsProfileConfiguration(const platform::ini::File& file);

// The writes of WriteSettings / WriteProfile, added to a batch in the order in
// which keys first appear in a new file.
void AddSettingsWrites(platform::ini::Batch& batch, const SettingsRecord& settings);
void AddHeaderWrites(platform::ini::Batch& batch, const SettingsRecord& settings);
void AddProfileWrites(platform::ini::Batch& batch, const ProfileRecord& profile, std::string_view section);
