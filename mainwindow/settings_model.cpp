/*
 * Implements the settings model and the entry library. SettingsModel keeps two copies of the
 * record: live_, which every edit changes, and saved_, which is set equal to live_ after a reload,
 * or after an apply whose write succeeds or that has no main file; Dirty compares the two. Adding,
 * deleting and importing a profile take a snapshot of live_, edit it, write at once, and put the
 * snapshot back when the write fails. Button assignments pass MayAssign or MayTakeEntry before
 * they touch the current profile's record. EntryLibrary caches the names and section numbers of
 * the macro and recoil files; each list operation reads the full rows, changes them, rewrites the
 * file and then reads both lists again.
 */
#include "mainwindow/settings_model.h"

#include <algorithm>
#include <filesystem>

#include "mainwindow/profile_ops.h"
#include "platform/ini/ini.h"
#include "platform/ini/read_back.h"
#include "platform/ini/utf.h"

namespace mainwindow {

// With empty Paths, Reload only validates, Apply writes nothing, and the profile writes report
// Done without touching a file.
SettingsModel::SettingsModel() : SettingsModel(Paths{}) {}

SettingsModel::SettingsModel(Paths paths) : paths_(std::move(paths)) {
    // Both records start out equal, so a new model is not Dirty.
    live_ = ClearSettingsRecord();
    saved_ = live_;
}

ProfileRecord& SettingsModel::CurrentProfile() {
    // The clamp covers an out-of-range index without changing live_: 9 gives slot 5 and -1 gives
    // slot 0.
    const int index = std::clamp<int>(live_.currentProfile, 0, kProfileSlots - 1);
    return live_.profiles[static_cast<std::size_t>(index)];
}

void SettingsModel::Reload(const std::string& path) {
    // An empty argument means the main file; the reference binds to whichever string is used.
    const std::string& file = path.empty() ? paths_.main : path;
    // With a file, LoadSettings fills live_; with no file at all, live_ is only validated in
    // place.
    if (!file.empty()) LoadSettings(file, live_);
    else ValidateSettings(live_);
    // The error_code overload of exists does not throw; if the check itself fails it returns
    // false, and the presets are written as if the file were missing.
    std::error_code ec;
    if (!paths_.recoil.empty() && !std::filesystem::exists(paths_.recoil, ec))
        WriteAllPresets(paths_.recoil).LogIfFailed(paths_.recoil);
    // The saved copy is taken last, after loading, so the model is not Dirty right after a reload.
    saved_ = live_;
}

platform::ini::WriteOutcome SettingsModel::StoreOnScreenDisplay(int flag) {
    // Both records change before the write, so memory holds the new flag whatever the write
    // returns; the outcome goes back to the caller.
    SetOnScreenDisplay(flag);
    return platform::ini::WriteInt(paths_.main, "Setting", "Show_OSD", flag);
}

std::vector<int> SettingsModel::StorePrograms(int slot, const std::vector<store::ProgramEntry>& programs,
                                              platform::ini::WriteOutcome* outcome) {
    // The slots that lose a program are worked out on live_; saved_ gets the same change, and its
    // result is not needed.
    std::vector<int> changed = store::StoreProgramList(live_, slot, programs);
    store::StoreProgramList(saved_, slot, programs);
    std::vector<int> slots = changed;
    // The keys written cover the bound slot and every slot that lost a program: binding to slot 2
    // a program that slot 4 held gives changed {4} and writes slots {4, 2}.
    slots.push_back(slot);
    const platform::ini::WriteOutcome written = store::WritePrograms(live_, slots, paths_.main);
    written.LogIfFailed(paths_.main);
    // The outcome pointer is optional; the failure is logged either way.
    if (outcome) *outcome = written;
    return changed;
}

platform::ini::WriteOutcome SettingsModel::Apply() {
    // PrepareApply's result becomes the current profile index before anything is written.
    live_.currentProfile = PrepareApply(live_, live_.currentProfile, paths_.macro, paths_.recoil);
    // With no main file there is nothing to write, so the record counts as saved at once.
    if (paths_.main.empty()) {
        saved_ = live_;
        return {};
    }
    const platform::ini::WriteOutcome written = WriteSettings(live_, paths_.main);
    // A failed write leaves saved_ unchanged, so Dirty stays true and the edits can be applied
    // again.
    if (written) saved_ = live_;
    return written;
}

// ---- Profiles ------------------------------------------------------------------------

ModelOutcome SettingsModel::StoreSlot(int slot, const SettingsRecord& before) {
    // With no main file the live edit stays and is reported as done.
    if (paths_.main.empty()) return ModelOutcome::Done();
    const ModelOutcome outcome =
        ModelOutcome::From(profiles::WriteProfileWithHeader(live_, slot, paths_.main), paths_.main);
    // The snapshot undoes the whole add or import, so the live record does not hold a profile the
    // file lacks.
    if (!outcome) live_ = before;
    return outcome;
}

ModelOutcome SettingsModel::AddProfile(std::u16string_view profileWord) {
    const SettingsRecord before = live_;
    // Any result other than Added is reported as ProfilesFull.
    if (profiles::AddProfile(live_, profileWord) != profiles::AddResult::Added)
        return ModelOutcome::Refused(Refusal::ProfilesFull);
    // profiles::AddProfile makes the new profile current, so its slot is read back from
    // currentProfile.
    return StoreSlot(live_.currentProfile, before);
}

ModelOutcome SettingsModel::DeleteCurrentProfile() {
    const SettingsRecord before = live_;
    if (!profiles::DeleteCurrentProfile(live_)) return ModelOutcome::Refused(Refusal::LastProfile);
    if (paths_.main.empty()) return ModelOutcome::Done();
    // Only the header is written here; no profile section is written.
    const ModelOutcome outcome = ModelOutcome::From(WriteSettingsHeader(live_, paths_.main), paths_.main);
    if (!outcome) live_ = before;
    return outcome;
}

ModelOutcome SettingsModel::RenameCurrentProfile(std::u16string_view name) {
    // Renaming writes nothing; the new name reaches the file at the next Apply.
    switch (profiles::RenameCurrentProfile(live_, name)) {
    case profiles::RenameResult::Renamed:
        return ModelOutcome::Done();
    case profiles::RenameResult::Duplicate:
        return ModelOutcome::Refused(Refusal::NameTaken);
    case profiles::RenameResult::Unchanged:
        break;
    }
    // Unchanged, and any value the switch does not name, end here.
    return ModelOutcome::Refused(Refusal::NameUnchanged);
}

ModelOutcome SettingsModel::ImportProfile(const std::string& path, std::u16string_view fileName) {
    const platform::ini::File file = platform::ini::File::Load(path);
    // Anything else would replace the current profile with defaults.
    if (!IsProfileConfiguration(file)) return ModelOutcome::Refused(Refusal::NotAProfile);
    const SettingsRecord before = live_;
    // The same clamp as CurrentProfile, so the import lands in the slot that is shown.
    const int current = std::clamp(live_.currentProfile, 0, kProfileSlots - 1);
    profiles::ImportConfiguration(live_, current, file, fileName);
    return StoreSlot(current, before);
}

ModelOutcome SettingsModel::ExportProfile(const std::string& path) {
    // The live profile is exported, including edits that were not applied.
    return ModelOutcome::From(WriteProfile(CurrentProfile(), path, 0, true), path);
}

// ---- Buttons ------------------------------------------------------------------------

ModelOutcome SettingsModel::MayAssign(int button, std::uint8_t function) const {
    const int index = std::clamp<int>(live_.currentProfile, 0, kProfileSlots - 1);
    const ProfileRecord& profile = live_.profiles[static_cast<std::size_t>(index)];
    // Every other button is scanned, the eighth included, for a left click that would remain after
    // this change.
    bool otherLeftClick = false;
    for (int i = 0; i < kButtons; ++i)
        if (i != button && profile.buttons[static_cast<std::size_t>(i)].function == profiles::kLeftClickFunction)
            otherLeftClick = true;
    // If button 3 holds the only left click, giving it anything but the left click is refused;
    // assigning the left click itself always passes this test.
    if (!otherLeftClick && function != profiles::kLeftClickFunction) return ModelOutcome::Refused(Refusal::NoLeftClick);
    // Macro and recoil go to MayTakeEntry, which checks the button range itself.
    if (function == kFunctionMacro) return MayTakeEntry(button, ProfileKind::Macro);
    if (function == kFunctionRecoil) return MayTakeEntry(button, ProfileKind::Recoil);
    // The eighth button, the level button, keeps its function.
    if (button < 0 || button >= kButtons - 1) return ModelOutcome::Refused(Refusal::NoSuchButton);
    return ModelOutcome::Done();
}

ModelOutcome SettingsModel::MayTakeEntry(int button, ProfileKind kind) const {
    if (button < 0 || button >= kButtons - 1) return ModelOutcome::Refused(Refusal::NoSuchButton);
    const int index = std::clamp<int>(live_.currentProfile, 0, kProfileSlots - 1);
    const std::uint8_t function = kind == ProfileKind::Macro ? kFunctionMacro : kFunctionRecoil;
    // The body limit is checked against the current profile as it would be with this button's new
    // function.
    if (!profiles::MayCarryBody(live_.profiles[static_cast<std::size_t>(index)], button, function))
        return ModelOutcome::Refused(Refusal::TooManyBodies);
    return ModelOutcome::Done();
}

ModelOutcome SettingsModel::AssignFunction(int button, std::uint8_t function) {
    // Macro and recoil codes need an entry number, so they must come through AssignEntry.
    if (function == kFunctionMacro || function == kFunctionRecoil) return ModelOutcome::Refused(Refusal::NoSuchEntry);
    if (ModelOutcome allowed = MayAssign(button, function); !allowed) return allowed;
    // MayAssign has already checked the button range, so this index is in bounds.
    ButtonRecord& record = CurrentProfile().buttons[static_cast<std::size_t>(button)];
    record.function = function;
    // A built-in function carries no body.
    record.eventCount = 0;
    record.body = MacroBody{};
    record.repeatType = 0;
    record.repeatCount = 0;
    record.profileNumber = 0;
    return ModelOutcome::Done();
}

ModelOutcome SettingsModel::AssignEntry(int button, ProfileKind kind, int position, const EntryLibrary& library) {
    const std::uint8_t function = kind == ProfileKind::Macro ? kFunctionMacro : kFunctionRecoil;
    // The left-click rule is not checked here, only the body limit and the button range.
    if (ModelOutcome allowed = MayTakeEntry(button, kind); !allowed) return allowed;
    const std::vector<EntryLibrary::Entry>& list = library.Of(kind);
    // The position is checked only after the button passes, so a bad button is reported first.
    if (position < 0 || position >= static_cast<int>(list.size())) return ModelOutcome::Refused(Refusal::NoSuchEntry);
    const EntryLibrary::Entry& entry = list[static_cast<std::size_t>(position)];
    ButtonRecord& record = CurrentProfile().buttons[static_cast<std::size_t>(button)];
    record.function = function;
    // The button stores the entry's section number, not its list position: the entry at position 0
    // with section 7 stores 7.
    record.profileNumber = entry.section;
    if (kind == ProfileKind::Macro) {
        record.repeatType = static_cast<std::uint8_t>(entry.repeatType);
        record.repeatCount = static_cast<std::uint8_t>(entry.repeatCount);
    }
    return ModelOutcome::Done();
}

// ---- The library ------------------------------------------------------------------------

void EntryLibrary::Reload(const std::string& macroFile, const std::string& recoilFile) {
    // The file names are kept before reading, so FileOf, Rows and Rewrite use them later.
    macroFile_ = macroFile;
    recoilFile_ = recoilFile;
    const auto read = [](const std::string& file, ProfileKind kind, std::vector<Entry>& into) {
        into.clear();
        // An empty file name leaves that list empty.
        if (file.empty()) return;
        for (const ProfileListEntry& e : ReadProfileList(file, kind)) {
            // Entries past kMaxProfilesPerFile are ignored.
            if (into.size() >= static_cast<std::size_t>(kMaxProfilesPerFile)) break;
            into.push_back(Entry{e.name, e.section, e.repeatType, e.repeatCount});
        }
    };
    read(macroFile, ProfileKind::Macro, macros_);
    read(recoilFile, ProfileKind::Recoil, recoils_);
}

bool AssignedInAnyProfile(const SettingsRecord& settings, ProfileKind kind, int section) {
    const std::uint8_t function = kind == ProfileKind::Macro ? kFunctionMacro : kFunctionRecoil;
    // profileCount is clamped, so a bad count reads neither before nor past the slots.
    const int profiles = std::clamp(settings.profileCount, 0, kProfileSlots);
    for (int slot = 0; slot < profiles; ++slot) {
        const ProfileRecord& profile = settings.profiles[static_cast<std::size_t>(slot)];
        // The eighth button always clicks right, whatever its record holds.
        for (std::size_t b = 0; b + 1 < profile.buttons.size(); ++b) {
            const ButtonRecord& button = profile.buttons[b];
            if (button.function == function && button.profileNumber == section) return true;
        }
    }
    return false;
}

int EntryLibrary::PositionOf(ProfileKind kind, int section) const {
    const std::vector<Entry>& list = Of(kind);
    // A linear scan; when two entries share a section, the first one wins.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].section == section) return static_cast<int>(i);
    return -1;
}

const EntryLibrary::Entry* EntryLibrary::EntryNumbered(ProfileKind kind, int section) const {
    const int position = PositionOf(kind, section);
    // The pointer points into the list, so a Reload, or any list operation, which reloads, can
    // leave it dangling.
    return position < 0 ? nullptr : &Of(kind)[static_cast<std::size_t>(position)];
}

bool EntryLibrary::Full(ProfileKind kind) const {
    return Of(kind).size() >= static_cast<std::size_t>(kMaxProfilesPerFile);
}

int EntryLibrary::FirstFreeNumber(ProfileKind kind) const {
    // The smallest number not in use: sections 0, 1 and 3 give 2.
    for (int number = 0; number < kMaxProfilesPerFile; ++number)
        if (PositionOf(kind, number) < 0) return number;
    return kMaxProfilesPerFile;
}

std::u16string EntryLibrary::DefaultName(ProfileKind kind, std::u16string_view base) const {
    const std::vector<Entry>& list = Of(kind);
    for (int n = 1; n <= kMaxProfilesPerFile; ++n) {
        std::u16string candidate(base);
        candidate += u' ';
        // Each decimal digit is widened into the UTF-16 name: with base "Macro", if "Macro 1" is
        // taken the result is "Macro 2".
        for (char c : std::to_string(n)) candidate += static_cast<char16_t>(c);
        const bool taken = std::any_of(list.begin(), list.end(), [&](const Entry& e) { return e.name == candidate; });
        if (!taken) return candidate;
    }
    return {};
}

std::vector<ProfileFileRow> EntryLibrary::Rows(ProfileKind kind) const {
    std::vector<ProfileFileRow> rows;
    for (const Entry& e : Of(kind)) {
        // Each row reads its entry's section from the file again to get the body and repeat
        // values.
        const MacroProfile p = kind == ProfileKind::Macro ? ReadMacroProfile(FileOf(kind), e.section)
                                                          : ReadRecoilProfile(FileOf(kind), e.section);
        rows.push_back(ProfileFileRow{e.section, e.name, p.body, p.repeatType, p.repeatCount});
    }
    return rows;
}

ModelOutcome EntryLibrary::Rewrite(ProfileKind kind, const std::vector<ProfileFileRow>& rows) {
    const std::string file = FileOf(kind);
    const platform::ini::WriteOutcome written = RewriteFile(file, kind, rows);
    // Whatever happened, the list shows what the file now holds.
    Reload(macroFile_, recoilFile_);
    return ModelOutcome::From(written, file);
}

ModelOutcome EntryLibrary::Remove(ProfileKind kind, int position) {
    std::vector<ProfileFileRow> rows = Rows(kind);
    // The position is checked against the rows just read from the file, not against the cached
    // list.
    if (position < 0 || position >= static_cast<int>(rows.size())) return ModelOutcome::Refused(Refusal::NoSuchEntry);
    rows.erase(rows.begin() + position);
    return Rewrite(kind, rows);
}

ModelOutcome EntryLibrary::Delete(ProfileKind kind, int position, const SettingsRecord& live,
                                    const SettingsRecord& saved) {
    if (position < 0 || position >= static_cast<int>(Of(kind).size())) return ModelOutcome::Refused(Refusal::NoSuchEntry);
    // The presets are the first kRecoilPresets.size() positions of the recoil list.
    if (kind == ProfileKind::Recoil && position < static_cast<int>(kRecoilPresets.size()))
        return ModelOutcome::Refused(Refusal::PresetEntry);
    const int section = Of(kind)[static_cast<std::size_t>(position)].section;
    // Both records are checked, so an entry that only the unapplied edits, or only the stored
    // settings, still use cannot go.
    if (AssignedInAnyProfile(live, kind, section) || AssignedInAnyProfile(saved, kind, section))
        return ModelOutcome::Refused(Refusal::EntryInUse);
    return Remove(kind, position);
}

ModelOutcome EntryLibrary::Import(ProfileKind kind, const std::string& exchangeFile, std::u16string_view base) {
    // Checked before anything is read, so a full list costs no file access.
    if (Full(kind)) return ModelOutcome::Refused(Refusal::ListFull);
    std::vector<ProfileFileRow> rows = Rows(kind);
    // Only the entries that already exist take part in the name check below.
    const std::size_t before = rows.size();
    ProfileFileRow row;
    // The new entry gets the smallest free number.
    row.section = FirstFreeNumber(kind);
    row.name = DefaultName(kind, base);
    if (!exchangeFile.empty()) {
        // Anything else would add a blank, nameless entry.
        if (!HoldsExchangeProfile(platform::ini::File::Load(exchangeFile), kind))
            return ModelOutcome::Refused(Refusal::NotAnEntry);
        // The file's name replaces the default one, even when it is empty.
        const MacroProfile p = kind == ProfileKind::Macro ? ReadMacroProfile(exchangeFile, kExchangeSection)
                                                          : ReadRecoilProfile(exchangeFile, kExchangeSection);
        row.name = p.name;
        row.body = p.body;
        row.repeatType = p.repeatType;
        row.repeatCount = p.repeatCount;
    }
    // Named as the list will read it back: a name that differs from another
    // only in blanks or line breaks around it comes back as that name.
    row.name = platform::ini::Utf8ToUtf16(platform::ini::ReadBack(platform::ini::Utf16ToUtf8(row.name)));
    for (std::size_t i = 0; i < before; ++i)
        if (rows[i].name == row.name) row.name += u"-1";
    rows.push_back(std::move(row));
    return Rewrite(kind, rows);
}

ModelOutcome EntryLibrary::Export(ProfileKind kind, int position, const std::string& exchangeFile) const {
    const std::vector<Entry>& list = Of(kind);
    if (position < 0 || position >= static_cast<int>(list.size())) return ModelOutcome::Refused(Refusal::NoSuchEntry);
    const Entry& entry = list[static_cast<std::size_t>(position)];
    if (kind == ProfileKind::Macro) {
        // Macro contents are read from the file by the entry's section number.
        const MacroProfile p = ReadMacroProfile(macroFile_, entry.section);
        return ModelOutcome::From(
            WriteMacroProfile(exchangeFile, kExchangeSection, entry.name, p.body, p.repeatType, p.repeatCount),
            exchangeFile);
    }
    // The shot count travels in the body: the importer counts the pull
    // steps, whatever count the stored entry carries.
    const MacroProfile p = ReadRecoilProfile(recoilFile_, entry.section);
    // kShotCountFromBody is passed in place of a stored count.
    return ModelOutcome::From(WriteRecoilProfile(exchangeFile, kExchangeSection, entry.name, p.body, kShotCountFromBody,
                                                 p.repeatType, p.repeatCount),
                              exchangeFile);
}

}  // namespace mainwindow
