#include "store/settings.h"

#include <algorithm>
#include <string_view>

#include "platform/ini/ini.h"

namespace {

constexpr std::string_view kHeader = "Setting";
constexpr std::array<std::uint8_t, kButtons> kDefaultFunctions = {0xA0, 0xA1, 0xA2, 0xC0, 0xA4, 0xA3, 0xC1, 0x00};

std::string Numbered(std::string_view prefix, int i) { return std::string(prefix) + std::to_string(i); }

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

template <std::size_t N>
void ReadText(const platform::ini::File& f, std::string_view section, std::string_view key, WideText<N>& field) {
    store::SetTextUtf8(field, f.GetString(section, key, ""));
}

template <std::size_t N>
void WriteText(platform::ini::Batch& b, std::string_view section, std::string_view key, const WideText<N>& field) {
    b.WriteString(section, key, store::TextUtf8(field));
}

}  // namespace

// ---- Button record ---------------------------------------------------------

std::array<std::uint8_t, kButtonRecordBytes> EncodeButtonRecord(const ButtonRecord& r) {
    std::array<std::uint8_t, kButtonRecordBytes> out{};
    out[0] = r.button;
    out[1] = r.function;
    out[2] = r.eventCount;
    out[3] = r.reserved;
    EncodeMacroBody(r.body, std::span<std::uint8_t, kMacroBodyBytes>(out.data() + 4, kMacroBodyBytes));
    out[372] = r.repeatType;
    out[373] = r.repeatCount;
    out[374] = static_cast<std::uint8_t>(r.reserved2 & 0xFF);
    out[375] = static_cast<std::uint8_t>(r.reserved2 >> 8);
    const auto n = static_cast<std::uint32_t>(r.profileNumber);
    for (int i = 0; i < 4; ++i) out[376 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    return out;
}

ButtonRecord DecodeButtonRecord(std::span<const std::uint8_t, kButtonRecordBytes> b) {
    ButtonRecord r;
    r.button = b[0];
    r.function = b[1];
    r.eventCount = b[2];
    r.reserved = b[3];
    r.body = DecodeMacroBody(std::span<const std::uint8_t, kMacroBodyBytes>(b.data() + 4, kMacroBodyBytes));
    r.repeatType = b[372];
    r.repeatCount = b[373];
    r.reserved2 = static_cast<std::uint16_t>(b[374] | b[375] << 8);
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(b[376 + static_cast<std::size_t>(i)]) << (8 * i);
    r.profileNumber = static_cast<std::int32_t>(n);
    return r;
}

bool IsValidFunctionCode(int code) {
    return InRange(code, 0xA0, 0xAB) || InRange(code, 0xB0, 0xBA) || InRange(code, 0xC0, 0xC7) ||
           InRange(code, 0xD0, 0xD6);
}

ButtonRecord DefaultButtonRecord(int button) {
    ButtonRecord r;
    r.button = static_cast<std::uint8_t>(button);
    if (InRange(button, 1, kButtons)) r.function = kDefaultFunctions[static_cast<std::size_t>(button - 1)];
    r.profileNumber = -1;
    return r;
}

// ---- Default and clear records ---------------------------------------------

ProfileRecord DefaultProfileRecord() {
    ProfileRecord p;
    p.levelColors = kDefaultLevelColors;
    for (int i = 0; i < kLevels; ++i) p.levelValues[static_cast<std::size_t>(i)] = i + 1;
    p.lightingColors.fill(255);
    p.cycleColors = kDefaultLevelColors;
    for (int b = 0; b < kButtons; ++b) p.buttons[static_cast<std::size_t>(b)] = DefaultButtonRecord(b + 1);
    return p;
}

SettingsRecord DefaultSettingsRecord() {
    SettingsRecord s;
    for (int i = 0; i < kProfileSlots; ++i) {
        s.sectionNumbers[static_cast<std::size_t>(i)] = i;
        s.profiles[static_cast<std::size_t>(i)] = DefaultProfileRecord();
    }
    return s;
}

ProfileRecord ClearProfileRecord() {
    ProfileRecord p;
    p.group = p.currentLevel = -1;
    p.levelColors.fill(0);
    p.levelValues.fill(-1);
    p.pollingRate = p.lightingOn = p.lightingEffect = p.brightness = p.lightingSpeed = -1;
    p.colorCycling = p.brightnessColorId = 0;
    p.doubleClickSpeed = p.wheelSpeed = p.pointerSpeed = p.pageScrolling = p.pointerPrecision = -1;
    p.lightingColors.fill(0);
    p.cycleColors.fill(0);
    for (int b = 0; b < kButtons; ++b) {
        ButtonRecord r;
        r.button = static_cast<std::uint8_t>(b + 1);
        r.function = 0xFF;
        r.profileNumber = -1;
        p.buttons[static_cast<std::size_t>(b)] = r;
    }
    return p;
}

SettingsRecord ClearSettingsRecord() {
    SettingsRecord s;
    s.languageId = s.trayIcon = s.onScreenDisplay = s.activeProfile = -1;
    s.profileCount = 0;
    s.currentProfile = 0;
    s.sectionNumbers.fill(0);
    s.profiles.fill(ClearProfileRecord());
    return s;
}

// ---- Reading ---------------------------------------------------------------

std::string ProfileSectionName(int section, bool exchange) {
    return exchange ? std::string("ProfileSetting") : "Profile" + std::to_string(section) + "Setting";
}

void ReadProfile(const platform::ini::File& f, int section, bool exchange, ProfileRecord& p) {
    const std::string s = ProfileSectionName(section, exchange);
    p.group = f.GetInt(s, "GroupID", 0);
    ReadText(f, s, "Profil_Name", p.name);
    p.currentLevel = f.GetInt(s, "DPI_Cur", 3);
    for (int i = 0; i < kLevels; ++i) {
        const auto k = static_cast<std::size_t>(i);
        p.levelColors[k] = f.GetInt(s, Numbered("DPI_Color", i), kDefaultLevelColors[k]);
        p.levelValues[k] = f.GetInt(s, Numbered("DPI_Value", i), i + 1);
    }
    p.pollingRate = f.GetInt(s, "POLLRATE_VALUE", 2);
    p.lightingOn = f.GetInt(s, "Enable_light", 1);
    p.colorCycling = f.GetInt(s, "Cycle_enable", 0);
    p.lightingEffect = f.GetInt(s, "light_type", 0);
    for (int i = 0; i < kLevels; ++i) {
        const auto k = static_cast<std::size_t>(i);
        p.lightingColors[k] = f.GetInt(s, Numbered("light_Color", i), 255);
        p.cycleColors[k] = f.GetInt(s, Numbered("light_Cycle", i), kDefaultLevelColors[k]);
    }
    p.brightnessColorId = f.GetInt(s, "light_bright_colorID", 0);
    p.brightness = f.GetInt(s, "light_bright", 5);
    p.lightingSpeed = f.GetInt(s, "light_speed", 3);
    p.doubleClickSpeed = f.GetInt(s, "DBClick_Speed", 4);
    p.wheelSpeed = f.GetInt(s, "Scroll_Speed", 3);
    p.pointerSpeed = f.GetInt(s, "Mouse_Speed", 5);
    p.pageScrolling = f.GetInt(s, "scroll_page", 0);
    p.pointerPrecision = f.GetInt(s, "mouse_enhance", 0);
    ReadText(f, s, "SYNCFilesPath", p.picture);
    for (int i = 0; i < kPrograms; ++i) {
        ReadText(f, s, Numbered("ExePath", i), p.programPaths[static_cast<std::size_t>(i)]);
        ReadText(f, s, Numbered("ExeName", i), p.programNames[static_cast<std::size_t>(i)]);
    }
    for (int b = 0; b < kButtons; ++b) {
        std::array<std::uint8_t, kButtonRecordBytes> bytes{};
        p.buttons[static_cast<std::size_t>(b)] = f.GetStruct(s, Numbered("ButtonAssigned", b), bytes)
                                                     ? DecodeButtonRecord(bytes)
                                                     : DefaultButtonRecord(b + 1);
    }
}

void ReadProfile(const std::string& path, int section, bool exchange, ProfileRecord& profile) {
    ReadProfile(platform::ini::File::Load(path), section, exchange, profile);
}

void ReadSettings(const platform::ini::File& f, SettingsRecord& s) {
    s.profileCount = f.GetInt(kHeader, "Totle", 6);
    s.currentProfile = f.GetInt(kHeader, "Current", 0);
    s.activeProfile = f.GetInt(kHeader, "Active", 0);
    s.trayIcon = f.GetInt(kHeader, "Show_TrayIcon", 1);
    s.onScreenDisplay = f.GetInt(kHeader, "Show_OSD", 1);
    s.languageId = f.GetInt(kHeader, "lan_id", 2);
    ReadText(f, kHeader, "BGFilesPath", s.backgroundPicture);
    const int n = std::clamp(s.profileCount, 0, kProfileSlots);
    for (int i = 0; i < n; ++i) s.sectionNumbers[static_cast<std::size_t>(i)] = f.GetInt(kHeader, std::to_string(i), i);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        ReadProfile(f, s.sectionNumbers[k], false, s.profiles[k]);
    }
}

void ReadSettings(const std::string& path, SettingsRecord& settings) {
    ReadSettings(platform::ini::File::Load(path), settings);
}

// ---- Writing ---------------------------------------------------------------

void AddProfileWrites(platform::ini::Batch& b, const ProfileRecord& p, std::string_view s) {
    b.WriteInt(s, "GroupID", p.group);
    b.WriteInt(s, "DPI_Cur", p.currentLevel);
    for (int i = 0; i < kLevels; ++i) {
        const auto k = static_cast<std::size_t>(i);
        b.WriteInt(s, Numbered("DPI_Value", i), p.levelValues[k]);
        b.WriteInt(s, Numbered("DPI_Color", i), p.levelColors[k]);
    }
    b.WriteInt(s, "POLLRATE_VALUE", p.pollingRate);
    b.WriteInt(s, "Enable_light", p.lightingOn);
    b.WriteInt(s, "Cycle_enable", p.colorCycling);
    b.WriteInt(s, "light_type", p.lightingEffect);
    b.WriteInt(s, "light_bright", p.brightness);
    b.WriteInt(s, "light_speed", p.lightingSpeed);
    b.WriteInt(s, "light_bright_colorID", p.brightnessColorId);
    for (int i = 0; i < kLevels; ++i) b.WriteInt(s, Numbered("light_Color", i), p.lightingColors[static_cast<std::size_t>(i)]);
    for (int i = 0; i < kLevels; ++i) b.WriteInt(s, Numbered("light_Cycle", i), p.cycleColors[static_cast<std::size_t>(i)]);
    b.WriteInt(s, "DBClick_Speed", p.doubleClickSpeed);
    b.WriteInt(s, "Scroll_Speed", p.wheelSpeed);
    b.WriteInt(s, "scroll_page", p.pageScrolling);
    b.WriteInt(s, "Mouse_Speed", p.pointerSpeed);
    b.WriteInt(s, "mouse_enhance", p.pointerPrecision);
    WriteText(b, s, "Profil_Name", p.name);
    WriteText(b, s, "SYNCFilesPath", p.picture);
    for (int i = 0; i < kButtons; ++i) {
        const auto k = static_cast<std::size_t>(i);
        WriteText(b, s, Numbered("ExePath", i), p.programPaths[k]);
        WriteText(b, s, Numbered("ExeName", i), p.programNames[k]);
        b.WriteStruct(s, Numbered("ButtonAssigned", i), EncodeButtonRecord(p.buttons[k]));
    }
}

void AddSettingsWrites(platform::ini::Batch& b, const SettingsRecord& s) {
    b.WriteInt(kHeader, "Totle", s.profileCount);
    b.WriteInt(kHeader, "Current", s.currentProfile);
    b.WriteInt(kHeader, "Active", s.activeProfile);
    b.WriteInt(kHeader, "Show_TrayIcon", s.trayIcon);
    b.WriteInt(kHeader, "Show_OSD", s.onScreenDisplay);
    b.WriteInt(kHeader, "lan_id", s.languageId);
    WriteText(b, kHeader, "BGFilesPath", s.backgroundPicture);
    const int n = std::clamp(s.profileCount, 0, kProfileSlots);
    for (int i = 0; i < n; ++i) b.WriteInt(kHeader, std::to_string(i), s.sectionNumbers[static_cast<std::size_t>(i)]);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        AddProfileWrites(b, s.profiles[k], ProfileSectionName(s.sectionNumbers[k], false));
    }
}

bool WriteSettings(const SettingsRecord& settings, const std::string& path) {
    platform::ini::Batch b;
    AddSettingsWrites(b, settings);
    return b.Commit(path);
}

bool WriteProfile(const ProfileRecord& profile, const std::string& path, int section, bool exchange) {
    platform::ini::Batch b;
    AddProfileWrites(b, profile, ProfileSectionName(section, exchange));
    return b.Commit(path);
}

bool WriteDeviceFlag(const std::string& path, int value) {
    return platform::ini::WriteInt(path, kHeader, "Device", value);
}

bool WriteCurrentLevel(const std::string& path, int section, int level) {
    return platform::ini::WriteInt(path, ProfileSectionName(section, false), "DPI_Cur", level);
}

// ---- Validation ------------------------------------------------------------

void ValidateProfile(ProfileRecord& p, bool forceDefaults) {
    if (!InRange(p.group, 0, 20)) p.group = 0;
    if (!InRange(p.currentLevel, 0, kLevels - 1)) p.currentLevel = 3;
    for (int i = 0; i < kLevels; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (!InRange(p.levelValues[k], 0, 7)) p.levelValues[k] = i + 1;
    }
    if (forceDefaults) {
        p.levelColors = kDefaultLevelColors;
        p.cycleColors = kDefaultLevelColors;
    }
    if (!InRange(p.pollingRate, 0, 3)) p.pollingRate = 2;
    if (!InRange(p.lightingOn, 0, 1)) p.lightingOn = 1;
    if (!InRange(p.colorCycling, 0, 1)) p.colorCycling = 0;
    if (!InRange(p.lightingEffect, 0, 6)) p.lightingEffect = 0;
    if (!InRange(p.brightness, 0, 5)) p.brightness = 5;
    if (!InRange(p.lightingSpeed, 1, 5)) p.lightingSpeed = 3;
    if (!InRange(p.brightnessColorId, 0, 6)) p.brightnessColorId = 0;
    if (forceDefaults) p.lightingColors = kDefaultLevelColors;
    if (!InRange(p.doubleClickSpeed, 1, 10)) p.doubleClickSpeed = 4;
    if (!InRange(p.wheelSpeed, 1, 10)) p.wheelSpeed = 3;
    if (!InRange(p.pageScrolling, 0, 1)) p.pageScrolling = 0;
    if (!InRange(p.pointerPrecision, 0, 1)) p.pointerPrecision = 0;
    if (!InRange(p.pointerSpeed, 1, 10)) p.pointerSpeed = 5;
    for (int b = 0; b < kButtons; ++b) {
        ButtonRecord& r = p.buttons[static_cast<std::size_t>(b)];
        if (forceDefaults || !IsValidFunctionCode(r.function)) {
            const std::uint8_t keep = r.reserved;
            r = DefaultButtonRecord(b + 1);
            r.reserved = keep;
        }
    }
}

void ValidateSettings(SettingsRecord& s) {
    if (!InRange(s.profileCount, 1, kProfileSlots)) s.profileCount = 1;
    if (!InRange(s.currentProfile, 0, s.profileCount - 1)) s.currentProfile = 0;
    if (!InRange(s.activeProfile, 0, s.profileCount - 1)) s.activeProfile = 0;
    if (!InRange(s.languageId, 0, 2)) s.languageId = 2;
    if (!InRange(s.trayIcon, 0, 1)) {
        s.trayIcon = 1;
    } else if (!InRange(s.onScreenDisplay, 0, 1)) {
        s.onScreenDisplay = 1;
    }
    // A slot whose section number is out of range, or already taken by an
    // earlier slot, gets the lowest section number no other used slot holds.
    // Two slots sharing a section would overwrite each other's profile at
    // the next write; with at most six slots and six sections one is always
    // free.
    const auto count = static_cast<std::size_t>(s.profileCount);
    for (std::size_t i = 0; i < count; ++i) {
        int& n = s.sectionNumbers[i];
        bool taken = false;
        for (std::size_t j = 0; j < i; ++j) taken = taken || s.sectionNumbers[j] == n;
        if (InRange(n, 0, kProfileSlots - 1) && !taken) continue;
        for (int candidate = 0; candidate < kProfileSlots; ++candidate) {
            bool used = false;
            for (std::size_t j = 0; j < count; ++j) used = used || (j != i && s.sectionNumbers[j] == candidate);
            if (!used) {
                n = candidate;
                break;
            }
        }
    }
    for (std::size_t i = 0; i < count; ++i) ValidateProfile(s.profiles[i], false);
}

bool LoadSettings(const std::string& path, SettingsRecord& settings) {
    const platform::ini::File f = platform::ini::File::Load(path);
    ReadSettings(f, settings);
    ValidateSettings(settings);
    if (!f.Exists()) WriteSettings(settings, path);
    return f.Exists();
}
