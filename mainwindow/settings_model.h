#pragma once
// What the main window holds of the user's settings, without the window:
// the live record every control edits, the saved record that mirrors the
// files, whether they differ, and the reload and apply sequences. Plain C++;
// the window adds only what the user sees (warnings, the service message).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mainwindow/model_outcome.h"
#include "platform/ini/outcome.h"
#include "store/macro_files.h"
#include "store/programs.h"
#include "store/settings.h"

namespace mainwindow {

class EntryLibrary;

class SettingsModel {
public:
    struct Paths {
        std::string main;    // the main settings file
        std::string macro;   // the macro settings file
        std::string recoil;  // the recoil settings file
    };

    SettingsModel();
    explicit SettingsModel(Paths paths);

    const Paths& FilePaths() const { return paths_; }
    SettingsRecord& Live() { return live_; }
    const SettingsRecord& Live() const { return live_; }
    const SettingsRecord& Saved() const { return saved_; }
    // The profile at the current index (clamped into the six slots).
    ProfileRecord& CurrentProfile();
    // True when the live record has edits that were not applied.
    bool Dirty() const { return !(live_ == saved_); }
    // The on-screen display flag, which is kept in both records and never
    // written by itself.
    void SetOnScreenDisplay(int flag) { live_.onScreenDisplay = saved_.onScreenDisplay = flag; }
    // A level the mouse reported, which the service has already stored: it
    // changes both records, so it is no unapplied edit.
    void SetCurrentLevel(int slot, int level) {
        live_.profiles.at(static_cast<std::size_t>(slot)).currentLevel = level;
        saved_.profiles.at(static_cast<std::size_t>(slot)).currentLevel = level;
    }
    // The same, and written into the main file ("Show_OSD") at once: the
    // service reads it before each notice.
    platform::ini::WriteOutcome StoreOnScreenDisplay(int flag);
    // The programs bound to `slot`, taken away from the other profiles that
    // held them, in both records and at once in the file (their keys only;
    // other edits of those profiles wait for Apply). Returns the other slots
    // that lost a program.
    std::vector<int> StorePrograms(int slot, const std::vector<store::ProgramEntry>& programs,
                                   platform::ini::WriteOutcome* outcome = nullptr);

    // Reads and validates the main settings file (`path`, or the main file
    // when empty) into the live record, creating the file with defaults and
    // the recoil file with its presets when they are missing, and takes the
    // saved copy.
    void Reload(const std::string& path = {});

    // The apply sequence up to the service: the current profile becomes the
    // active one (only a profile in use ever does), the assigned macro and
    // recoil bodies are copied into its button records, and the whole record
    // is written. Only a completed write takes the saved copy.
    platform::ini::WriteOutcome Apply();

    // ---- Profiles: adding, deleting and importing are written at once ----
    // Each works on the live record; the saved copy changes with what the
    // file then holds. Refused or not written, the records stay as they were.

    // A new profile with default values, a unique name made of
    // `profileWord` and a free section number becomes current; its section
    // and the header are written. Refused: ProfilesFull.
    ModelOutcome AddProfile(std::u16string_view profileWord);
    // The current profile goes, the later ones move down (see
    // profiles::DeleteCurrentProfile); the header is written. Refused:
    // LastProfile.
    ModelOutcome DeleteCurrentProfile();
    // Renames the current profile in the live record (Apply writes it).
    // Refused: NameTaken, NameUnchanged.
    ModelOutcome RenameCurrentProfile(std::u16string_view name);
    // The current profile becomes the configuration file `path` holds,
    // named after `fileName` (see profiles::ImportConfiguration); its
    // section and the header are written. Refused: NotAProfile.
    ModelOutcome ImportProfile(const std::string& path, std::u16string_view fileName);
    // Writes the current profile, as edited, into the configuration file
    // `path`.
    ModelOutcome ExportProfile(const std::string& path);

    // ---- The buttons of the current profile (edits of the live record) ----
    // Whether button `button` (0..6) may take `function`: one button always
    // keeps the left click, or the mouse could no longer click anything, and
    // at most four carry a macro or recoil pattern. Refused: NoLeftClick,
    // TooManyBodies, NoSuchButton.
    ModelOutcome MayAssign(int button, std::uint8_t function) const;
    // Whether button `button` (0..6) may take an entry of `kind`: at most
    // four carry a macro or recoil pattern. Refused: TooManyBodies,
    // NoSuchButton.
    ModelOutcome MayTakeEntry(int button, ProfileKind kind) const;
    // A built-in function or key code, which carries no body: a macro the
    // button held before is cleared from its record.
    ModelOutcome AssignFunction(int button, std::uint8_t function);
    // The library entry at `position` of `kind`'s list: the button plays
    // that entry's number, and a macro brings its repeat values (a recoil
    // pattern keeps the record's). Refused as MayTakeEntry, or NoSuchEntry;
    // the left click is MayAssign's, asked when the function menu offers the
    // list.
    ModelOutcome AssignEntry(int button, ProfileKind kind, int position, const EntryLibrary& library);

private:
    // Writes the live record's profile at `slot` and the header; on failure
    // the live record becomes `before` again.
    ModelOutcome StoreSlot(int slot, const SettingsRecord& before);

    Paths paths_;
    SettingsRecord live_;
    SettingsRecord saved_;
};

// Whether a button with a function of its own (buttons 1..7) of a profile in
// use holds the macro or recoil pattern numbered `section`: any profile, not
// only the one shown, may play it.
bool AssignedInAnyProfile(const SettingsRecord& settings, ProfileKind kind, int section);

// The user's macros and recoil patterns as their lists name them: one model
// that the list panel, the selection dialogs and the buttons page all read.
// An item of either list is an entry.
class EntryLibrary {
public:
    struct Entry {
        std::u16string name;
        int section = 0;  // the number of its section in the file
        int repeatType = 0;
        int repeatCount = 0;
    };

    // Reads both lists again (each at most the files' 100 entries).
    void Reload(const std::string& macroFile, const std::string& recoilFile);
    const std::vector<Entry>& Macros() const { return macros_; }
    const std::vector<Entry>& Recoils() const { return recoils_; }
    const std::vector<Entry>& Of(ProfileKind kind) const { return kind == ProfileKind::Macro ? macros_ : recoils_; }
    const std::string& FileOf(ProfileKind kind) const { return kind == ProfileKind::Macro ? macroFile_ : recoilFile_; }
    // The list position of the entry numbered `section`; -1 when none.
    int PositionOf(ProfileKind kind, int section) const;
    // The entry numbered `section`; null when the list has none.
    const Entry* EntryNumbered(ProfileKind kind, int section) const;
    // A list holds at most 100 entries.
    bool Full(ProfileKind kind) const;
    // The smallest number 0..99 that no entry uses (100: none).
    int FirstFreeNumber(ProfileKind kind) const;
    // "<base> <n>" with the smallest n from 1 to 100 that names no entry of
    // the list (exact comparison); empty when all are taken.
    std::u16string DefaultName(ProfileKind kind, std::u16string_view base) const;

    // The list operations; each rewrites the file and reads the list again.
    // Removes the entry at `position` (later entries move up). Refused:
    // NoSuchEntry.
    ModelOutcome Remove(ProfileKind kind, int position);
    // The user's delete: as Remove, but the eight recoil presets stay
    // (PresetEntry), and so does an entry a button 1..7 of a profile in use
    // plays, as edited (`live`) or as stored (`saved`, which Cancel brings
    // back): the next new entry would take its number and the button would
    // play what nobody assigned to it (EntryInUse).
    ModelOutcome Delete(ProfileKind kind, int position, const SettingsRecord& live, const SettingsRecord& saved);
    // Appends the entry of an exchange file: a new number, the file's name,
    // body and repeat values (an empty entry for no file), the name made
    // unique with "-1" against the entries before it. `base` makes the
    // default name the file's name replaces. Refused: ListFull, NotAnEntry
    // (a file without the section of its kind; nothing is written).
    ModelOutcome Import(ProfileKind kind, const std::string& exchangeFile, std::u16string_view base);
    // Writes the entry at `position` into an exchange file, keeping the
    // file's other sections. Refused: NoSuchEntry.
    ModelOutcome Export(ProfileKind kind, int position, const std::string& exchangeFile) const;

private:
    // The whole list with the entries' contents, as the file holds it.
    std::vector<ProfileFileRow> Rows(ProfileKind kind) const;
    ModelOutcome Rewrite(ProfileKind kind, const std::vector<ProfileFileRow>& rows);

    std::string macroFile_, recoilFile_;
    std::vector<Entry> macros_, recoils_;
};

}  // namespace mainwindow
