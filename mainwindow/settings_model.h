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
    // The list position of the profile numbered `section`; -1 when none.
    int PositionOf(ProfileKind kind, int section) const;

private:
    std::vector<Entry> macros_, recoils_;
};

}  // namespace mainwindow
