#pragma once
// What the profile panel does to the settings record: naming, adding,
// deleting, renaming and the names given to imported profiles. Plain record
// transformations; the window decides when to write the file and what to
// show.
#include <string>
#include <string_view>

#include "platform/ini/outcome.h"
#include "store/settings.h"

namespace platform::ini {
class File;
}

namespace profiles {

// "<text> <slot + 1>", the name of a slot whose stored name is empty.
std::u16string DefaultName(std::u16string_view profileText, int slot);

// The first "<text> <k>" (k = 1..6) that no profile in use carries exactly
// (case-sensitive); empty when all six are taken.
std::u16string UniqueName(const SettingsRecord& settings, std::u16string_view profileText);

// The smallest section number 0..5 that no profile in use has; 6 when all
// are taken.
int FreeSectionNumber(const SettingsRecord& settings);

// Stores the default name into every slot in use whose name is empty. Slots
// out of use keep their empty names: a name there would be shown for a
// profile that does not exist, and could repeat the name of one that does.
void FillDefaultNames(SettingsRecord& settings, std::u16string_view profileText);

// Restores the current profile's default values. Its name becomes the slot's
// default name, or the first unique default name when another profile
// already carries that one.
void ResetCurrentProfile(SettingsRecord& settings, std::u16string_view profileText);

enum class AddResult { Added, Full };
// Appends a profile with default values, a unique name and a free section
// number, and makes it current. Full (nothing changes) when six are in use.
AddResult AddProfile(SettingsRecord& settings, std::u16string_view profileText);

// Removes the current profile: the following slots move down one place with
// their section numbers; the freed last slot is cleared with section number
// -1. Deleting the last profile in use (not the first) makes the previous
// one current. False (nothing changes) when only one profile is in use.
bool DeleteCurrentProfile(SettingsRecord& settings);

enum class RenameResult { Renamed, Unchanged, Duplicate };
// Renames the current profile. Duplicate when another profile in use has
// exactly this name (case-sensitive); Unchanged when the current profile
// already has it, or when the name is empty or only blanks (the file would
// read it back as empty). The stored name is cut to the field's length.
RenameResult RenameCurrentProfile(SettingsRecord& settings, std::u16string_view name);

// The name of a profile imported from `fileName` (the file's name without its
// folder): the name without its ".ini", made unique among the profiles in use
// other than the current one by appending "(1)", "(2)", ...
std::u16string ImportedName(const SettingsRecord& settings, std::u16string_view fileName);
// The same, unique among the profiles in use other than `slot`.
std::u16string ImportedName(const SettingsRecord& settings, std::u16string_view fileName, int slot);

// Importing a configuration file into profile `slot` (a slot in use): the
// profile becomes what `file` holds (see IsProfileConfiguration), named by
// ImportedName, and the slot keeps its own section when it has a valid one
// that no other slot uses; otherwise it is numbered by its index, or by a
// free section when another slot uses that one, so the import never
// overwrites another profile in the file. Returns the section number.
int ImportConfiguration(SettingsRecord& settings, int slot, const platform::ini::File& file, std::u16string_view fileName);
// Stores the profile of `slot` (an added or imported one): its section and
// the header, in one write.
platform::ini::WriteOutcome WriteProfileWithHeader(const SettingsRecord& settings, int slot, const std::string& path);

// The left click, which one button always keeps.
inline constexpr std::uint8_t kLeftClickFunction = 160;
// Mouse button functions that carry a body.
inline constexpr std::uint8_t kMacroFunction = 166;
inline constexpr std::uint8_t kRecoilFunction = 167;
// At most four buttons of a profile carry a macro or a recoil pattern: a
// button may take one when fewer than four of the others do, or when it
// already holds one of `function`'s kind.
bool MayCarryBody(const ProfileRecord& profile, int button, std::uint8_t function);

}  // namespace profiles
