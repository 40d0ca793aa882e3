#include "mainwindow/settings_model.h"

#include <algorithm>
#include <filesystem>

namespace mainwindow {

SettingsModel::SettingsModel() : SettingsModel(Paths{}) {}

SettingsModel::SettingsModel(Paths paths) : paths_(std::move(paths)) {
    live_ = ClearSettingsRecord();
    saved_ = live_;
}

ProfileRecord& SettingsModel::CurrentProfile() {
    const int index = std::clamp<int>(live_.currentProfile, 0, kProfileSlots - 1);
    return live_.profiles[static_cast<std::size_t>(index)];
}

void SettingsModel::Reload(const std::string& path) {
    const std::string& file = path.empty() ? paths_.main : path;
    if (!file.empty()) LoadSettings(file, live_);
    else ValidateSettings(live_);
    std::error_code ec;
    if (!paths_.recoil.empty() && !std::filesystem::exists(paths_.recoil, ec))
        WriteAllPresets(paths_.recoil).LogIfFailed(paths_.recoil);
    saved_ = live_;
}

platform::ini::WriteOutcome SettingsModel::Apply() {
    live_.currentProfile = std::clamp<int>(live_.currentProfile, 0, std::max(1, live_.profileCount) - 1);
    live_.activeProfile = live_.currentProfile;
    for (ButtonRecord& b : CurrentProfile().buttons) {
        if (b.function == kFunctionMacro) LoadBodyIntoButton(b, paths_.macro, ProfileKind::Macro);
        else if (b.function == kFunctionRecoil) LoadBodyIntoButton(b, paths_.recoil, ProfileKind::Recoil);
    }
    if (paths_.main.empty()) {
        saved_ = live_;
        return {};
    }
    const platform::ini::WriteOutcome written = WriteSettings(live_, paths_.main);
    if (written) saved_ = live_;
    return written;
}

void ProfileLibrary::Reload(const std::string& macroFile, const std::string& recoilFile) {
    const auto read = [](const std::string& file, ProfileKind kind, std::vector<Entry>& into) {
        into.clear();
        if (file.empty()) return;
        for (const ProfileListEntry& e : ReadProfileList(file, kind)) {
            if (into.size() >= static_cast<std::size_t>(kMaxProfilesPerFile)) break;
            into.push_back(Entry{e.name, e.section});
        }
    };
    read(macroFile, ProfileKind::Macro, macros_);
    read(recoilFile, ProfileKind::Recoil, recoils_);
}

int ProfileLibrary::PositionOf(ProfileKind kind, int section) const {
    const std::vector<Entry>& list = Of(kind);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].section == section) return static_cast<int>(i);
    return -1;
}

}  // namespace mainwindow
