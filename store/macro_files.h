#pragma once
// The macro settings file and the recoil settings file. Both list their
// profiles in [Setting] ("Total", then one key per list position holding the
// profile's section number) and keep each profile in its own section:
//   macro:  [MacroProfile<N>]  Name, Macro, ReaptTimes, ReaptType
//   recoil: [BulletProfile<N>] Name, Macro, BulletNum, ReaptTimes, ReaptType
// An exchange file (".mac" / ".mmac") holds one profile in the unnumbered
// section [MacroProfile] / [BulletProfile]. "Macro" is the 368-byte body as a
// checksummed hex block.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/macro_body.h"
#include "store/settings.h"

enum class ProfileKind { Macro, Recoil };

// Pass as section number to address the exchange section.
inline constexpr int kExchangeSection = -1;
// Section numbers are 0..99; a file holds at most 100 profiles.
inline constexpr int kMaxProfilesPerFile = 100;

// "MacroProfile<N>" / "BulletProfile<N>", or the unnumbered exchange section.
std::string ProfileFileSection(ProfileKind kind, int section);

struct ProfileListEntry {
    int position = 0;
    int section = 0;
    std::u16string name;
    int repeatType = 0;   // as ReadMacroProfile gives them
    int repeatCount = 0;
};

// "Total" (default 0), then per position p the section number (key p,
// default p), the "Name" and the repeat values of that section. Works for
// both kinds.
std::vector<ProfileListEntry> ReadProfileList(const std::string& file, ProfileKind kind);

// Key p of [Setting]; -1 when missing.
int SectionNumberAt(const std::string& file, int position);

inline constexpr int kMaxRepeatType = 3;
inline constexpr int kMaxRepeatCount = 15;

struct MacroProfile {
    std::u16string name;
    MacroBody body;          // all zero when "Macro" is missing or damaged
    int repeatType = 0;      // "ReaptType", 0..kMaxRepeatType
    int repeatCount = 0;     // "ReaptTimes", 0..kMaxRepeatCount
    int bulletNum = 1;       // "BulletNum", recoil files only
};

// Whether an exchange file (".mac" / ".mmac") holds the one section its kind
// needs; anything else is not a macro or recoil pattern to import.
bool HoldsExchangeProfile(const platform::ini::File& file, ProfileKind kind);

// Reads section `section` (or the exchange section) of a macro or recoil
// file; repeat values outside their ranges are brought to the nearest bound.
MacroProfile ReadMacroProfile(const std::string& file, int section);
MacroProfile ReadRecoilProfile(const std::string& file, int section);

// Writes one profile section (keys first written in the order above).
platform::ini::WriteOutcome WriteMacroProfile(const std::string& file, int section, std::u16string_view name,
                       const MacroBody& body, int repeatType, int repeatCount);
// "BulletNum" -1: the shot count is the number of pull steps in the body.
inline constexpr int kShotCountFromBody = -1;
// `bulletNum`: the shot count, or kShotCountFromBody.
platform::ini::WriteOutcome WriteRecoilProfile(const std::string& file, int section, std::u16string_view name,
                        const MacroBody& body, int bulletNum, int repeatType, int repeatCount);

// Reads "Total" t, writes key t = section and "Total" = t + 1.
platform::ini::WriteOutcome AppendToList(const std::string& file, int section);

struct ProfileFileRow {
    int section = 0;
    std::u16string name;
    MacroBody body;
    int repeatType = 0;
    int repeatCount = 0;
};
// Replaces the whole file with "Total", the position keys and each row's
// section (recoil rows with "BulletNum" = -1), in one atomic step: the file
// is never missing or half-written in between.
platform::ini::WriteOutcome RewriteFile(const std::string& file, ProfileKind kind, std::span<const ProfileFileRow> rows);

// When the record's profile number is not -1: clears body and event count,
// reads "Macro" of that profile of `file` into the body and sets the event
// count. Returns whether the record was loaded.
bool LoadBodyIntoButton(ButtonRecord& record, const std::string& file, ProfileKind kind);

// What applying does to the record before the whole file is written: the
// slot (clamped into the profiles in use) becomes the active one, and each of
// its macro and recoil buttons takes the body its list holds now, so the
// mouse gets the patterns as they were last edited. Returns the slot.
int PrepareApply(SettingsRecord& settings, int slot, const std::string& macroFile, const std::string& recoilFile);

// ---- Recoil presets --------------------------------------------------------
struct RecoilPreset {
    const char* name;
    std::uint8_t distance;  // downward distance of the pull step
};
inline constexpr std::array<RecoilPreset, 8> kRecoilPresets = {{
    {"VECTOR", 27}, {"UZI", 18}, {"TOMPSON", 30}, {"UNP9", 28},
    {"AKR", 30}, {"M16", 28}, {"SCAR-L", 22}, {"M4", 30},
}};

// Preset p's body: fire code p+2 press, delay 1, release, delay 40, pull step
// with the preset's distance and no horizontal offset.
MacroBody PresetBody(int preset);
// AppendToList(file, i), then section "BulletProfile<i>": Name, BulletNum=1, Macro.
platform::ini::WriteOutcome WritePreset(const std::string& file, int preset);
// All eight presets in one atomic write (used when the recoil file is created).
platform::ini::WriteOutcome WriteAllPresets(const std::string& file);

// The service's storing of a recoil pattern read back from the mouse: when
// the body's first code c is 2 or more, section "BulletProfile<c-2>" gets
// "BulletNum" = number of pull steps among the events, then "Macro". The list
// is not touched. Returns false when nothing was written.
bool StoreReadBackPattern(const std::string& recoilFile, const MacroBody& body);
