/*
 * Changes the settings record for the profile panel: naming, adding, deleting, renaming and
 * importing profiles, all within kProfileSlots slots. Every loop over profiles runs only over the
 * first InUse slots (profileCount clamped), so slots past the count never affect uniqueness or
 * section numbering. Names live in fixed-size wide-text fields written through store::SetText, so
 * comparisons use the cut text that would actually be kept. Section numbers tie a slot to its
 * section in the file, and a new or imported slot is given one that no other slot in use shares.
 */
#include "mainwindow/profile_ops.h"

#include <algorithm>

#include "platform/ini/ini.h"

namespace profiles {
namespace {

// Decimal digits are ASCII, so widening each char gives the UTF-16 text; e.g. 12 becomes u"12".
std::u16string Number(int n) {
    const std::string ascii = std::to_string(n);
    return std::u16string(ascii.begin(), ascii.end());
}

// A negative or too-large profileCount is clamped to 0..kProfileSlots, so loops never index past
// the arrays.
int InUse(const SettingsRecord& settings) {
    return std::clamp<int>(settings.profileCount, 0, kProfileSlots);
}

// `except` is the slot whose own name does not count; -1 checks the name against all slots in use.
bool NameTaken(const SettingsRecord& settings, std::u16string_view name, int except) {
    for (int i = 0; i < InUse(settings); ++i) {
        if (i != except && store::TextView(settings.profiles[i].name) == name)
            return true;
    }
    return false;
}

}  // namespace

std::u16string DefaultName(std::u16string_view profileText, int slot) {
    return std::u16string(profileText) + u" " + Number(slot + 1);
}

std::u16string UniqueName(const SettingsRecord& settings, std::u16string_view profileText) {
    // Tries k from 1 upward; e.g. with "Profile 1" and "Profile 2" in use it returns "Profile 3".
    // The result is empty only when all kProfileSlots candidates are taken.
    for (int k = 1; k <= kProfileSlots; ++k) {
        std::u16string candidate = std::u16string(profileText) + u" " + Number(k);
        if (!NameTaken(settings, candidate, -1))
            return candidate;
    }
    return {};
}

// With sections {0, 2} in use this returns 1; kProfileSlots means no number is free.
int FreeSectionNumber(const SettingsRecord& settings) {
    for (int n = 0; n < kProfileSlots; ++n) {
        bool taken = false;
        for (int i = 0; i < InUse(settings); ++i)
            taken = taken || settings.sectionNumbers[i] == n;
        if (!taken)
            return n;
    }
    return kProfileSlots;
}

void FillDefaultNames(SettingsRecord& settings, std::u16string_view profileText) {
    for (int i = 0; i < InUse(settings); ++i) {
        if (store::TextView(settings.profiles[i].name).empty())
            store::SetText(settings.profiles[i].name, DefaultName(profileText, i));
    }
}

void ResetCurrentProfile(SettingsRecord& settings, std::u16string_view profileText) {
    // currentProfile is clamped, so an out-of-range value still resets a real slot.
    const int current = std::clamp<int>(settings.currentProfile, 0, kProfileSlots - 1);
    ProfileRecord& profile = settings.profiles[current];
    profile = ClearProfileRecord();
    ValidateProfile(profile, true);
    std::u16string name = DefaultName(profileText, current);
    // The slot's own name is excluded, so the slot's default name is kept unless another profile
    // carries it.
    if (NameTaken(settings, name, current)) name = UniqueName(settings, profileText);
    store::SetText(profile.name, name);
}

AddResult AddProfile(SettingsRecord& settings, std::u16string_view profileText) {
    if (settings.profileCount > kProfileSlots - 1)
        return AddResult::Full;
    // A negative count is treated as zero, so the new profile goes into slot 0.
    const int index = std::max(0, settings.profileCount);
    // The name and section number are chosen among the profiles in use
    // before the new one joins them.
    const std::u16string name = UniqueName(settings, profileText);
    const int section = FreeSectionNumber(settings);
    settings.profileCount = index + 1;
    ProfileRecord& profile = settings.profiles[index];
    profile = ClearProfileRecord();
    ValidateProfile(profile, true);
    store::SetText(profile.name, name);
    settings.sectionNumbers[index] = section;
    settings.currentProfile = index;
    return AddResult::Added;
}

bool DeleteCurrentProfile(SettingsRecord& settings) {
    const int count = InUse(settings);
    if (count <= 1)
        return false;
    const int current = std::clamp<int>(settings.currentProfile, 0, count - 1);
    // Shifts records down; e.g. with count 4 and current 1, slots 2 and 3 move to 1 and 2, and
    // slot 3 is cleared.
    for (int i = current; i + 1 < count; ++i) {
        settings.profiles[i] = settings.profiles[i + 1];
        settings.sectionNumbers[i] = settings.sectionNumbers[i + 1];
    }
    settings.profiles[count - 1] = ClearProfileRecord();
    settings.sectionNumbers[count - 1] = -1;
    // Otherwise currentProfile keeps its index, which now holds the profile that followed the
    // deleted one.
    if (current == count - 1 && current > 0)
        settings.currentProfile = current - 1;
    settings.profileCount = count - 1;
    return true;
}

RenameResult RenameCurrentProfile(SettingsRecord& settings, std::u16string_view name) {
    const int current = settings.currentProfile;
    if (current < 0 || current >= kProfileSlots)
        return RenameResult::Unchanged;
    // Compare with what would be stored: a name longer than the field is
    // compared after cutting, as it is kept.
    WideText<kNameChars> stored{};
    store::SetText(stored, name);
    const std::u16string_view cut = store::TextView(stored);
    // A name that is empty or only spaces and tabs after cutting counts as no change.
    if (cut.find_first_not_of(u" \t") == std::u16string_view::npos)
        return RenameResult::Unchanged;
    if (NameTaken(settings, cut, current))
        return RenameResult::Duplicate;
    if (store::TextView(settings.profiles[current].name) == cut)
        return RenameResult::Unchanged;
    settings.profiles[current].name = stored;
    return RenameResult::Renamed;
}

std::u16string ImportedName(const SettingsRecord& settings, std::u16string_view fileName) {
    return ImportedName(settings, fileName, settings.currentProfile);
}

std::u16string ImportedName(const SettingsRecord& settings, std::u16string_view fileName, int slot) {
    std::u16string base(fileName);
    // The last four characters are dropped as the extension; e.g. "Fast.ini" gives "Fast".
    if (base.size() >= 4)
        base.erase(base.size() - 4);
    // Cut first, so that the suffix is never cut off by the field's length.
    WideText<kNameChars> field{};
    store::SetText(field, base);
    std::u16string name(store::TextView(field));
    // Each try is rebuilt from the stem: if "Fast" is taken the name becomes "Fast(1)", then
    // "Fast(2)", until no other slot in use has it.
    for (int n = 1; NameTaken(settings, name, slot); ++n) {
        const std::u16string suffix = u"(" + Number(n) + u")";
        WideText<kNameChars> withSuffix{};
        store::SetText(withSuffix, base);
        std::u16string_view stemCut = store::TextView(withSuffix);
        // The stem is shortened so that stem plus suffix fit in kNameChars - 1 characters, which
        // keeps the suffix whole.
        if (stemCut.size() + suffix.size() > kNameChars - 1)
            stemCut = stemCut.substr(0, kNameChars - 1 - suffix.size());
        // Never end the stem on the first half of a surrogate pair.
        if (!stemCut.empty() && stemCut.back() >= 0xD800 && stemCut.back() <= 0xDBFF)
            stemCut.remove_suffix(1);
        name = std::u16string(stemCut) + suffix;
    }
    return name;
}

int ImportConfiguration(SettingsRecord& settings, int slot, const platform::ini::File& file, std::u16string_view fileName) {
    const int current = std::clamp(slot, 0, kProfileSlots - 1);
    const auto s = static_cast<std::size_t>(current);
    ProfileRecord& profile = settings.profiles[s];
    ReadProfile(file, 0, true, profile);
    store::SetText(profile.name, ImportedName(settings, fileName, current));
    int& section = settings.sectionNumbers[s];
    const auto sharedWithOther = [&](int number) {
        for (int i = 0; i < InUse(settings); ++i)
            if (i != current && settings.sectionNumbers[static_cast<std::size_t>(i)] == number) return true;
        return false;
    };
    // E.g. slot 2 holds section 4, which slot 0 also uses: the section becomes 2, or the smallest
    // free number if another slot already has 2.
    if (section < 0 || section >= kProfileSlots || sharedWithOther(section))
        section = sharedWithOther(current) ? FreeSectionNumber(settings) : current;
    return section;
}

platform::ini::WriteOutcome WriteProfileWithHeader(const SettingsRecord& settings, int slot, const std::string& path) {
    // The slot is clamped; its profile section and the header go out in a single batch commit.
    const auto s = static_cast<std::size_t>(std::clamp(slot, 0, kProfileSlots - 1));
    platform::ini::Batch batch;
    AddProfileWrites(batch, settings.profiles[s], ProfileSectionName(settings.sectionNumbers[s], false));
    AddHeaderWrites(batch, settings);
    return batch.Commit(path);
}

bool MayCarryBody(const ProfileRecord& profile, int button, std::uint8_t function) {
    if (button < 0 || button >= kButtons) return false;
    // A button that already holds `function` may keep it, whatever the count.
    if (profile.buttons[static_cast<std::size_t>(button)].function == function) return true;
    int others = 0;
    for (int i = 0; i < kButtons; ++i) {
        const std::uint8_t f = profile.buttons[static_cast<std::size_t>(i)].function;
        if (i != button && (f == kMacroFunction || f == kRecoilFunction)) ++others;
    }
    // E.g. if four other buttons carry a macro or recoil the result is false; with three it is
    // true.
    return others < 4;
}

}  // namespace profiles
