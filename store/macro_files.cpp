/*
 * Reads and writes the macro and recoil settings files through the ini layer. ReadProfileList
 * walks the [Setting] list, ReadProfileSection loads one section, and each writer collects its
 * keys in a Batch and commits it once. AppendToList and the preset writers build their batch
 * inside platform::ini::Update, so "Total" is read from the file handed to the callback.
 * PrepareApply reloads the bodies of a profile's macro and recoil buttons from these files.
 */
#include "store/macro_files.h"

#include <cerrno>
#include <algorithm>

#include "platform/ini/ini.h"
#include "platform/ini/utf.h"

namespace {

constexpr std::string_view kList = "Setting";

std::string ListKey(int position) { return std::to_string(position); }

MacroBody ReadBody(const platform::ini::File& f, std::string_view section) {
    std::array<std::uint8_t, kMacroBodyBytes> bytes{};
    // A missing or unreadable "Macro" gives an all-zero body, which counts 0 events because event
    // 0 holds the end code.
    if (!f.GetStruct(section, "Macro", bytes)) return MacroBody{};
    return DecodeMacroBody(bytes);
}

std::array<std::uint8_t, kMacroBodyBytes> BodyBytes(const MacroBody& body) {
    std::array<std::uint8_t, kMacroBodyBytes> bytes{};
    EncodeMacroBody(body, bytes);
    return bytes;
}

// A hand-edited or foreign file may hold anything; the mouse takes the
// repeat values as they are, so they are kept within their ranges.
int RepeatCount(const platform::ini::File& f, std::string_view s) {
    // Example: ReaptTimes 20 reads as 15 and -3 as 0; ReaptType is held to 0..3 the same way.
    return std::clamp(f.GetInt(s, "ReaptTimes", 0), 0, kMaxRepeatCount);
}
int RepeatType(const platform::ini::File& f, std::string_view s) {
    return std::clamp(f.GetInt(s, "ReaptType", 0), 0, kMaxRepeatType);
}

MacroProfile ReadProfileSection(const std::string& file, ProfileKind kind, int section) {
    // Each call loads the file anew; missing keys give an empty name, repeat values 0 and, for
    // recoil, BulletNum 1, the same default that macro profiles keep.
    const platform::ini::File f = platform::ini::File::Load(file);
    const std::string s = ProfileFileSection(kind, section);
    MacroProfile p;
    p.name = platform::ini::Utf8ToUtf16(f.GetString(s, "Name", ""));
    p.body = ReadBody(f, s);
    p.repeatCount = RepeatCount(f, s);
    p.repeatType = RepeatType(f, s);
    if (kind == ProfileKind::Recoil) p.bulletNum = f.GetInt(s, "BulletNum", 1);
    return p;
}

// Writes Name, Macro, ReaptTimes and ReaptType in that order; AddRecoilSection differs only by
// BulletNum after Macro.
void AddMacroSection(platform::ini::Batch& b, std::string_view s, std::u16string_view name, const MacroBody& body,
                     int repeatType, int repeatCount) {
    b.WriteString(s, "Name", platform::ini::Utf16ToUtf8(name));
    b.WriteStruct(s, "Macro", BodyBytes(body));
    b.WriteInt(s, "ReaptTimes", repeatCount);
    b.WriteInt(s, "ReaptType", repeatType);
}

void AddRecoilSection(platform::ini::Batch& b, std::string_view s, std::u16string_view name, const MacroBody& body,
                      int bulletNum, int repeatType, int repeatCount) {
    b.WriteString(s, "Name", platform::ini::Utf16ToUtf8(name));
    b.WriteStruct(s, "Macro", BodyBytes(body));
    b.WriteInt(s, "BulletNum", bulletNum);
    b.WriteInt(s, "ReaptTimes", repeatCount);
    b.WriteInt(s, "ReaptType", repeatType);
}

// The list append of AppendToList, against the file as it is under the lock.
void AddAppend(const platform::ini::File& current, platform::ini::Batch& b, int& total, int section) {
    // A negative total means "Total" is not yet read: the first call reads it (a negative stored
    // count as 0) and later calls in the same callback continue from the running count, so
    // WriteAllPresets puts presets 0..7 at positions t..t+7 after one read.
    if (total < 0) total = std::max(current.GetInt(kList, "Total", 0), 0);
    b.WriteInt(kList, ListKey(total), section);
    b.WriteInt(kList, "Total", total + 1);
    ++total;
}

// `preset` must be 0..7, because it indexes kRecoilPresets unchecked; both callers keep it there.
// No repeat keys are written, so a new preset section reads back with repeat values 0.
void AddPreset(platform::ini::Batch& b, int preset) {
    const std::string s = ProfileFileSection(ProfileKind::Recoil, preset);
    b.WriteString(s, "Name", kRecoilPresets[static_cast<std::size_t>(preset)].name);
    b.WriteInt(s, "BulletNum", 1);
    b.WriteStruct(s, "Macro", BodyBytes(PresetBody(preset)));
}

}  // namespace

std::string ProfileFileSection(ProfileKind kind, int section) {
    std::string s = kind == ProfileKind::Macro ? "MacroProfile" : "BulletProfile";
    if (section != kExchangeSection) s += std::to_string(section);
    return s;
}

bool HoldsExchangeProfile(const platform::ini::File& file, ProfileKind kind) {
    return file.HasSection(ProfileFileSection(kind, kExchangeSection));
}

std::vector<ProfileListEntry> ReadProfileList(const std::string& file, ProfileKind kind) {
    const platform::ini::File f = platform::ini::File::Load(file);
    // The lists that show these profiles hold at most 100 entries; a larger
    // "Total" (a damaged or foreign file) is not allowed to run past them.
    const int total = std::clamp(f.GetInt(kList, "Total", 0), 0, kMaxProfilesPerFile);
    std::vector<ProfileListEntry> list;
    list.reserve(static_cast<std::size_t>(total));
    for (int p = 0; p < total; ++p) {
        ProfileListEntry e;
        e.position = p;
        // A missing position key falls back to the position, so a list holding only "Total" maps
        // position p to section p.
        e.section = f.GetInt(kList, ListKey(p), p);
        const std::string s = ProfileFileSection(kind, e.section);
        e.name = platform::ini::Utf8ToUtf16(f.GetString(s, "Name", ""));
        e.repeatType = RepeatType(f, s);
        e.repeatCount = RepeatCount(f, s);
        list.push_back(std::move(e));
    }
    return list;
}

int SectionNumberAt(const std::string& file, int position) {
    return platform::ini::GetInt(file, kList, ListKey(position), -1);
}

MacroProfile ReadMacroProfile(const std::string& file, int section) {
    return ReadProfileSection(file, ProfileKind::Macro, section);
}

MacroProfile ReadRecoilProfile(const std::string& file, int section) {
    return ReadProfileSection(file, ProfileKind::Recoil, section);
}

platform::ini::WriteOutcome WriteMacroProfile(const std::string& file, int section, std::u16string_view name, const MacroBody& body,
                       int repeatType, int repeatCount) {
    platform::ini::Batch b;
    // Only the profile's section is written; the [Setting] list stays as it is, so a new profile
    // needs AppendToList too.
    AddMacroSection(b, ProfileFileSection(ProfileKind::Macro, section), name, body, repeatType, repeatCount);
    return b.Commit(file);
}

platform::ini::WriteOutcome WriteRecoilProfile(const std::string& file, int section, std::u16string_view name, const MacroBody& body,
                        int bulletNum, int repeatType, int repeatCount) {
    platform::ini::Batch b;
    AddRecoilSection(b, ProfileFileSection(ProfileKind::Recoil, section), name, body, bulletNum, repeatType,
                     repeatCount);
    return b.Commit(file);
}

platform::ini::WriteOutcome AppendToList(const std::string& file, int section) {
    return platform::ini::Update(file, [&](const platform::ini::File& current, platform::ini::Batch& b) {
        int total = -1;
        AddAppend(current, b, total, section);
    });
}

platform::ini::WriteOutcome RewriteFile(const std::string& file, ProfileKind kind, std::span<const ProfileFileRow> rows) {
    platform::ini::Batch b;
    // Row p's section number goes to key p, so the list follows the order of `rows`; every recoil
    // row is written with BulletNum -1, whatever count it had before.
    b.WriteInt(kList, "Total", static_cast<int>(rows.size()));
    for (std::size_t p = 0; p < rows.size(); ++p) b.WriteInt(kList, ListKey(static_cast<int>(p)), rows[p].section);
    for (const ProfileFileRow& r : rows) {
        const std::string s = ProfileFileSection(kind, r.section);
        if (kind == ProfileKind::Macro)
            AddMacroSection(b, s, r.name, r.body, r.repeatType, r.repeatCount);
        else
            AddRecoilSection(b, s, r.name, r.body, kShotCountFromBody, r.repeatType, r.repeatCount);
    }
    return b.CommitReplacing(file);
}

bool LoadBodyIntoButton(ButtonRecord& record, const std::string& file, ProfileKind kind) {
    // Profile number -1 means no profile: the record is left as it is and false is returned.
    if (record.profileNumber == -1) return false;
    const platform::ini::File f = platform::ini::File::Load(file);
    record.body = ReadBody(f, ProfileFileSection(kind, record.profileNumber));
    record.eventCount = static_cast<std::uint8_t>(MacroEventCount(record.body));
    return true;
}

MacroBody PresetBody(int preset) {
    MacroBody body;
    // An out-of-range preset gives an all-zero body instead of reading past the table.
    if (preset < 0 || preset >= static_cast<int>(kRecoilPresets.size())) return body;
    const std::uint8_t distance = kRecoilPresets[static_cast<std::size_t>(preset)].distance;
    // Fire code preset + 2 matches StoreReadBackPattern's section = code - 2. Example: preset 3
    // (UNP9) fires code 5, waits 40 ms and pulls 28 down with value (50 << 8) | 28 = 0x321C.
    PutShot(body, 0, static_cast<std::uint8_t>(preset + 2), 40, -static_cast<int>(distance), 0);
    return body;
}

platform::ini::WriteOutcome WritePreset(const std::string& file, int preset) {
    if (preset < 0 || preset >= static_cast<int>(kRecoilPresets.size())) return {EINVAL};
    return platform::ini::Update(file, [&](const platform::ini::File& current, platform::ini::Batch& b) {
        int total = -1;
        AddAppend(current, b, total, preset);
        AddPreset(b, preset);
    });
}

platform::ini::WriteOutcome WriteAllPresets(const std::string& file) {
    return platform::ini::Update(file, [&](const platform::ini::File& current, platform::ini::Batch& b) {
        int total = -1;
        for (int i = 0; i < static_cast<int>(kRecoilPresets.size()); ++i) {
            AddAppend(current, b, total, i);
            AddPreset(b, i);
        }
    });
}

bool StoreReadBackPattern(const std::string& recoilFile, const MacroBody& body) {
    const int first = body.events[0].code;
    // Fire codes are section number + 2; anything past the last possible
    // section is not a stored profile's pattern.
    if (first < 2 || first - 2 >= kMaxProfilesPerFile) return false;
    const int count = MacroEventCount(body);
    int shots = 0;
    // Pull steps are counted only up to the first end code; a body holding three shots from
    // PutShot gives 3.
    for (int i = 0; i < count; ++i) shots += body.events[static_cast<std::size_t>(i)].code == kMacroCodePull;
    platform::ini::Batch b;
    const std::string s = ProfileFileSection(ProfileKind::Recoil, first - 2);
    b.WriteInt(s, "BulletNum", shots);
    // Only BulletNum and Macro are written, so the section's Name and repeat values stay as they
    // were.
    b.WriteStruct(s, "Macro", BodyBytes(body));
    return static_cast<bool>(b.Commit(recoilFile));
}

int PrepareApply(SettingsRecord& settings, int slot, const std::string& macroFile, const std::string& recoilFile) {
    // profileCount is first held to 1..kProfileSlots, so the upper bound is a valid index even for
    // a count of 0; for example, count 3 with slot 7 gives 2, and slot -1 gives 0.
    const int active = std::clamp<int>(slot, 0, std::clamp<int>(settings.profileCount, 1, kProfileSlots) - 1);
    settings.activeProfile = active;
    for (ButtonRecord& b : settings.profiles[static_cast<std::size_t>(active)].buttons) {
        // Each macro or recoil button reloads its file; a button with profile number -1 keeps the
        // body it had, and buttons with other functions are not touched.
        if (b.function == kFunctionMacro) LoadBodyIntoButton(b, macroFile, ProfileKind::Macro);
        else if (b.function == kFunctionRecoil) LoadBodyIntoButton(b, recoilFile, ProfileKind::Recoil);
    }
    return active;
}
