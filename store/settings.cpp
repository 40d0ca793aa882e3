/*
 * Reads, writes, defaults and validates the settings record kept in an INI file. Two visitor
 * templates list each header key and each profile key once, together with its field and default.
 * Reading applies ReadField and writing applies WriteField over those same lists, so key names,
 * order and defaults stay in step. The default records are made by reading an empty file. Writes
 * are collected in a Batch and committed together. The load path is ReadSettings followed by
 * ValidateSettings, which replaces out-of-range values and duplicate section numbers before the
 * record is used or written back.
 */
#include "store/settings.h"

#include <algorithm>
#include <string_view>

#include "platform/ini/ini.h"

namespace {

constexpr std::string_view kHeader = "Setting";
constexpr std::array<std::uint8_t, kButtons> kDefaultFunctions = {0xA0, 0xA1, 0xA2, 0xC0, 0xA4, 0xA3, 0xC1, 0x00};

std::string Numbered(std::string_view prefix, int i) { return std::string(prefix) + std::to_string(i); }

// Both bounds are inclusive: InRange(5, 1, 5) is true.
bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Every key of the header, in the order in which a new file gets them, with
// its field and its default. Reading and writing both walk this one list.
template <typename Settings, typename Visit>
void VisitHeaderFields(Settings& s, Visit&& v) {
    // "Totle" is the profile count key as the file spells it; its default of six fills every slot.
    v("Totle", s.profileCount, 6);
    v("Current", s.currentProfile, 0);
    v("Active", s.activeProfile, 0);
    v("Show_TrayIcon", s.trayIcon, 1);
    v("Show_OSD", s.onScreenDisplay, 1);
    v("lan_id", s.languageId, 2);
    v("BGFilesPath", s.backgroundPicture, 0);
}

// Every key of a profile section in the order of a new file. For button
// records the default argument is the button number.
template <typename Profile, typename Visit>
void VisitProfileFields(Profile& p, Visit&& v) {
    v("GroupID", p.group, 0);
    v("DPI_Cur", p.currentLevel, 3);
    for (int i = 0; i < kLevels; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Level i defaults to value i + 1, so the seven levels read 1..7 when their keys are
        // missing.
        v(Numbered("DPI_Value", i), p.levelValues[k], i + 1);
        v(Numbered("DPI_Color", i), p.levelColors[k], kDefaultLevelColors[k]);
    }
    v("POLLRATE_VALUE", p.pollingRate, 2);
    v("Enable_light", p.lightingOn, 1);
    v("Cycle_enable", p.colorCycling, 0);
    v("light_type", p.lightingEffect, 0);
    v("light_bright", p.brightness, 5);
    v("light_speed", p.lightingSpeed, 3);
    v("light_bright_colorID", p.brightnessColorId, 0);
    for (int i = 0; i < kLevels; ++i) v(Numbered("light_Color", i), p.lightingColors[static_cast<std::size_t>(i)], 255);
    for (int i = 0; i < kLevels; ++i) {
        const auto k = static_cast<std::size_t>(i);
        v(Numbered("light_Cycle", i), p.cycleColors[k], kDefaultLevelColors[k]);
    }
    v("DBClick_Speed", p.doubleClickSpeed, 4);
    v("Scroll_Speed", p.wheelSpeed, 3);
    v("scroll_page", p.pageScrolling, 0);
    v("Mouse_Speed", p.pointerSpeed, 5);
    v("mouse_enhance", p.pointerPrecision, 0);
    v("Profil_Name", p.name, 0);
    v("SYNCFilesPath", p.picture, 0);
    for (int b = 0; b < kButtons; ++b) {
        const auto k = static_cast<std::size_t>(b);
        v(Numbered("ExePath", b), p.programPaths[k], 0);
        v(Numbered("ExeName", b), p.programNames[k], 0);
        // The button record's default argument is its number b + 1, and ReadField passes it to
        // DefaultButtonRecord when the key is absent or unreadable.
        v(Numbered("ButtonAssigned", b), p.buttons[k], b + 1);
    }
}

void ReadField(const platform::ini::File& f, std::string_view section, const std::string& key, std::int32_t& field,
               int def) {
    // The ini layer supplies def when the key is missing.
    field = f.GetInt(section, key, def);
}

template <std::size_t N>
void ReadField(const platform::ini::File& f, std::string_view section, const std::string& key, WideText<N>& field,
               int) {
    // Text fields take no default: a missing key reads as an empty string.
    store::SetTextUtf8(field, f.GetString(section, key, ""));
}

void ReadField(const platform::ini::File& f, std::string_view section, const std::string& key, ButtonRecord& field,
               int button) {
    std::array<std::uint8_t, kButtonRecordBytes> bytes{};
    // The buffer is decoded only when GetStruct reports success; otherwise the button's default
    // record is used, so a damaged block never half-fills the record.
    field = f.GetStruct(section, key, bytes) ? DecodeButtonRecord(bytes) : DefaultButtonRecord(button);
}

void WriteField(platform::ini::Batch& b, std::string_view section, const std::string& key, std::int32_t field) {
    // Overloads mirror ReadField and pick the encoding by field type; the default argument is not
    // needed for writing.
    b.WriteInt(section, key, field);
}

template <std::size_t N>
void WriteField(platform::ini::Batch& b, std::string_view section, const std::string& key, const WideText<N>& field) {
    b.WriteString(section, key, store::TextUtf8(field));
}

void WriteField(platform::ini::Batch& b, std::string_view section, const std::string& key, const ButtonRecord& field) {
    b.WriteStruct(section, key, EncodeButtonRecord(field));
}

}  // namespace

// ---- Button record ---------------------------------------------------------

std::array<std::uint8_t, kButtonRecordBytes> EncodeButtonRecord(const ButtonRecord& r) {
    std::array<std::uint8_t, kButtonRecordBytes> out{};
    out[0] = r.button;
    out[1] = r.function;
    out[2] = r.eventCount;
    out[3] = r.reserved;
    // The macro body fills bytes 4..371, which is why the repeat fields start at 372.
    EncodeMacroBody(r.body, std::span<std::uint8_t, kMacroBodyBytes>(out.data() + 4, kMacroBodyBytes));
    out[372] = r.repeatType;
    out[373] = r.repeatCount;
    // reserved2 is split low byte first, matching the little-endian profile number.
    out[374] = static_cast<std::uint8_t>(r.reserved2 & 0xFF);
    out[375] = static_cast<std::uint8_t>(r.reserved2 >> 8);
    const auto n = static_cast<std::uint32_t>(r.profileNumber);
    // Little-endian: profile number -1 becomes the bytes FF FF FF FF at 376..379.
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
    // The bytes are promoted to int before the shift, so b[375] << 8 keeps its high byte before
    // the cast narrows the result to 16 bits.
    r.reserved2 = static_cast<std::uint16_t>(b[374] | b[375] << 8);
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(b[376 + static_cast<std::size_t>(i)]) << (8 * i);
    // Reinterpreting the unsigned value gives back negative numbers, so FF FF FF FF reads as -1.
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
    // A button outside 1..kButtons keeps function 0, and the table is never indexed out of range.
    if (InRange(button, 1, kButtons)) r.function = kDefaultFunctions[static_cast<std::size_t>(button - 1)];
    r.profileNumber = -1;
    return r;
}

// ---- Default and clear records ---------------------------------------------

// The defaults are what reading gives when no key is there, so they live in
// one place: the field lists above.
ProfileRecord DefaultProfileRecord() {
    ProfileRecord p;
    // Section 0 in non-exchange form is read, but since the file is empty only the per-key
    // defaults apply.
    ReadProfile(platform::ini::File(), 0, false, p);
    return p;
}

SettingsRecord DefaultSettingsRecord() {
    SettingsRecord s;
    ReadSettings(platform::ini::File(), s);
    return s;
}

ProfileRecord ClearProfileRecord() {
    ProfileRecord p;
    // These -1 values fail every range check in ValidateProfile, so validating a clear record
    // gives the defaults.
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
        // 0xFF is not a valid function code, so validation replaces each cleared button with its
        // default record.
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
    // Every slot gets a copy of the same clear profile.
    s.profiles.fill(ClearProfileRecord());
    return s;
}

// ---- Reading ---------------------------------------------------------------

std::string ProfileSectionName(int section, bool exchange) {
    // The exchange name has no number, so section is ignored when exchange is set.
    return exchange ? std::string("ProfileSetting") : "Profile" + std::to_string(section) + "Setting";
}

bool IsProfileConfiguration(const platform::ini::File& file) {
    // The section name alone decides; none of the keys is checked.
    return file.HasSection(ProfileSectionName(0, true));
}

void ReadProfile(const platform::ini::File& f, int section, bool exchange, ProfileRecord& p) {
    const std::string s = ProfileSectionName(section, exchange);
    // The generic lambda lets one visitor reach the int, text and button overloads of ReadField.
    VisitProfileFields(p, [&](const std::string& key, auto& field, int def) { ReadField(f, s, key, field, def); });
}

void ReadProfile(const std::string& path, int section, bool exchange, ProfileRecord& profile) {
    ReadProfile(platform::ini::File::Load(path), section, exchange, profile);
}

void ReadSettings(const platform::ini::File& f, SettingsRecord& s) {
    VisitHeaderFields(s, [&](const std::string& key, auto& field, int def) { ReadField(f, kHeader, key, field, def); });
    // Clamped because the count comes unvalidated from the file; slots at and beyond n are not
    // touched.
    const int n = std::clamp(s.profileCount, 0, kProfileSlots);
    // A missing number key defaults to the slot index, so slot 2 reads "Profile2Setting".
    for (int i = 0; i < n; ++i) s.sectionNumbers[static_cast<std::size_t>(i)] = f.GetInt(kHeader, std::to_string(i), i);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // All section numbers are read first; then each slot's profile is read from the section
        // its number names, which need not match the slot index.
        ReadProfile(f, s.sectionNumbers[k], false, s.profiles[k]);
    }
}

void ReadSettings(const std::string& path, SettingsRecord& settings) {
    ReadSettings(platform::ini::File::Load(path), settings);
}

// ---- Writing ---------------------------------------------------------------

void AddProfileWrites(platform::ini::Batch& b, const ProfileRecord& p, std::string_view s) {
    VisitProfileFields(p, [&](const std::string& key, const auto& field, int) { WriteField(b, s, key, field); });
}

void AddHeaderWrites(platform::ini::Batch& b, const SettingsRecord& s) {
    VisitHeaderFields(s, [&](const std::string& key, const auto& field, int) { WriteField(b, kHeader, key, field); });
    // The same clamp as in reading, so only the used slots' section numbers are written.
    const int n = std::clamp(s.profileCount, 0, kProfileSlots);
    for (int i = 0; i < n; ++i) b.WriteInt(kHeader, std::to_string(i), s.sectionNumbers[static_cast<std::size_t>(i)]);
}

void AddSettingsWrites(platform::ini::Batch& b, const SettingsRecord& s) {
    AddHeaderWrites(b, s);
    const int n = std::clamp(s.profileCount, 0, kProfileSlots);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Each profile goes to the section named by its slot's section number, not by its slot
        // index.
        AddProfileWrites(b, s.profiles[k], ProfileSectionName(s.sectionNumbers[k], false));
    }
}

platform::ini::WriteOutcome WriteSettings(const SettingsRecord& settings, const std::string& path) {
    platform::ini::Batch b;
    AddSettingsWrites(b, settings);
    return b.Commit(path);
}

platform::ini::WriteOutcome WriteSettingsHeader(const SettingsRecord& settings, const std::string& path) {
    platform::ini::Batch b;
    AddHeaderWrites(b, settings);
    return b.Commit(path);
}

platform::ini::WriteOutcome WriteProfile(const ProfileRecord& profile, const std::string& path, int section, bool exchange) {
    platform::ini::Batch b;
    AddProfileWrites(b, profile, ProfileSectionName(section, exchange));
    return b.Commit(path);
}

platform::ini::WriteOutcome WriteDeviceFlag(const std::string& path, int value) {
    // A single key write outside any batch; the rest of the file is not touched.
    return platform::ini::WriteInt(path, kHeader, "Device", value);
}

platform::ini::WriteOutcome WriteCurrentLevel(const std::string& path, int section, int level) {
    // The section is named by its section number, not by its slot index.
    return platform::ini::WriteInt(path, ProfileSectionName(section, false), "DPI_Cur", level);
}

// ---- Validation ------------------------------------------------------------

void ValidateProfile(ProfileRecord& p, bool forceDefaults) {
    if (!InRange(p.group, 0, 20)) p.group = 0;
    // An out-of-range current level falls back to level 3, the DPI_Cur read default.
    if (!InRange(p.currentLevel, 0, kLevels - 1)) p.currentLevel = 3;
    for (int i = 0; i < kLevels; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Same default as reading: level i gets value i + 1.
        if (!InRange(p.levelValues[k], 0, 7)) p.levelValues[k] = i + 1;
    }
    // Colours are only replaced when defaults are forced; no range check applies to them.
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
        // With forced defaults every button is reset; otherwise only those with an invalid
        // function code are.
        if (forceDefaults || !IsValidFunctionCode(r.function)) {
            // The reserved byte survives the reset, while every other field takes the default
            // record's value.
            const std::uint8_t keep = r.reserved;
            r = DefaultButtonRecord(b + 1);
            r.reserved = keep;
        }
    }
}

namespace {

void ValidateHeader(SettingsHeader& s) {
    // The count is fixed first because the current and active slot ranges below depend on it; a
    // count of 0 becomes 1, and then a current slot of 3 becomes 0.
    if (!InRange(s.profileCount, 1, kProfileSlots)) s.profileCount = 1;
    if (!InRange(s.currentProfile, 0, s.profileCount - 1)) s.currentProfile = 0;
    if (!InRange(s.activeProfile, 0, s.profileCount - 1)) s.activeProfile = 0;
    if (!InRange(s.languageId, 0, 2)) s.languageId = 2;
    if (!InRange(s.trayIcon, 0, 1)) {
        s.trayIcon = 1;
    } else if (!InRange(s.onScreenDisplay, 0, 1)) {
        s.onScreenDisplay = 1;
    }
}

}  // namespace

SettingsHeader ReadSettingsHeader(const std::string& path) {
    const platform::ini::File f = platform::ini::File::Load(path);
    SettingsHeader s;
    // The same header visitor as ReadSettings, but section numbers and profiles are skipped.
    VisitHeaderFields(s, [&](const std::string& key, auto& field, int def) { ReadField(f, kHeader, key, field, def); });
    ValidateHeader(s);
    return s;
}

void ValidateSettings(SettingsRecord& s) {
    ValidateHeader(s);
    // A slot whose section number is out of range, or already taken by an
    // earlier slot, gets the lowest section number no other used slot holds.
    // Two slots sharing a section would overwrite each other's profile at
    // the next write; with at most six slots and six sections one is always
    // free.
    const auto count = static_cast<std::size_t>(s.profileCount);
    // With section numbers {0, 0, 2}, slot 1 repeats 0, and candidate 0 is held by slot 0, so slot
    // 1 gets 1.
    for (std::size_t i = 0; i < count; ++i) {
        int& n = s.sectionNumbers[i];
        bool taken = false;
        // Only earlier slots count as taking a number, so the first holder keeps it and later ones
        // move.
        for (std::size_t j = 0; j < i; ++j) taken = taken || s.sectionNumbers[j] == n;
        if (InRange(n, 0, kProfileSlots - 1) && !taken) continue;
        for (int candidate = 0; candidate < kProfileSlots; ++candidate) {
            bool used = false;
            // The candidate is checked against every used slot, later ones included, so the new
            // number cannot collide with a slot not yet visited.
            for (std::size_t j = 0; j < count; ++j) used = used || (j != i && s.sectionNumbers[j] == candidate);
            if (!used) {
                n = candidate;
                break;
            }
        }
    }
    // Only used slots are validated; slots beyond the count keep whatever they hold.
    for (std::size_t i = 0; i < count; ++i) ValidateProfile(s.profiles[i], false);
}

bool LoadSettings(const std::string& path, SettingsRecord& settings) {
    const platform::ini::File f = platform::ini::File::Load(path);
    ReadSettings(f, settings);
    // Validation comes before the first-start write, so the new file gets values that are already
    // in range.
    ValidateSettings(settings);
    // A first start writes the defaults; when that fails the program still
    // runs on them, and the log says why.
    if (!f.Exists()) (void)WriteSettings(settings, path).LogIfFailed(path);
    // f.Exists() reports the state at load time, so a first start returns false even when the
    // defaults were written.
    return f.Exists();
}
