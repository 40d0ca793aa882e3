#pragma once
// What the main window holds of the user's settings, without the window:
// the live record every control edits, the saved record that mirrors the
// files, whether they differ, and the reload and apply sequences. Plain C++;
// the window adds only what the user sees (warnings, the service message).
#include <string>
#include <vector>

#include "platform/ini/outcome.h"
#include "store/macro_files.h"
#include "store/settings.h"

namespace mainwindow {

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

private:
    Paths paths_;
    SettingsRecord live_;
    SettingsRecord saved_;
};

// The user's macros and recoil patterns as their lists name them: one model
// that the list panel, the selection dialogs and the buttons page all read.
class ProfileLibrary {
public:
    struct Entry {
        std::u16string name;
        int section = 0;  // the profile number in its file
    };

    // Reads both lists again (each at most the files' 100 entries).
    void Reload(const std::string& macroFile, const std::string& recoilFile);
    const std::vector<Entry>& Macros() const { return macros_; }
    const std::vector<Entry>& Recoils() const { return recoils_; }
    const std::vector<Entry>& Of(ProfileKind kind) const { return kind == ProfileKind::Macro ? macros_ : recoils_; }
    const std::string& FileOf(ProfileKind kind) const { return kind == ProfileKind::Macro ? macroFile_ : recoilFile_; }
    // The list position of the profile numbered `section`; -1 when none.
    int PositionOf(ProfileKind kind, int section) const;
    // A list holds at most 100 profiles.
    bool Full(ProfileKind kind) const;
    // The smallest profile number 0..99 that no entry uses (100: none).
    int FirstFreeNumber(ProfileKind kind) const;
    // "<base> <n>" with the smallest n from 1 to 100 that names no entry of
    // the list (exact comparison); empty when all are taken.
    std::u16string DefaultName(ProfileKind kind, std::u16string_view base) const;

    // The list operations; each rewrites the file and reads the list again.
    // Removes the entry at `position` (later entries move up).
    platform::ini::WriteOutcome Remove(ProfileKind kind, int position);
    // Appends the profile of an exchange file: a new profile number, the
    // file's name, body and repeat values (an empty profile when the file
    // has none), the name made unique with "-1" against the entries before
    // it. `base` makes the default name the file's name replaces.
    platform::ini::WriteOutcome Import(ProfileKind kind, const std::string& exchangeFile, std::u16string_view base);
    // Writes the entry at `position` into an exchange file, keeping the
    // file's other sections.
    platform::ini::WriteOutcome Export(ProfileKind kind, int position, const std::string& exchangeFile) const;

private:
    // The whole list with the profiles' contents, as the file holds it.
    std::vector<ProfileFileRow> Rows(ProfileKind kind) const;
    platform::ini::WriteOutcome Rewrite(ProfileKind kind, const std::vector<ProfileFileRow>& rows);

    std::string macroFile_, recoilFile_;
    std::vector<Entry> macros_, recoils_;
};

}  // namespace mainwindow
