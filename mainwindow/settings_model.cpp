#include "mainwindow/settings_model.h"

#include <algorithm>
#include <cerrno>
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
    live_.currentProfile = PrepareApply(live_, live_.currentProfile, paths_.macro, paths_.recoil);
    if (paths_.main.empty()) {
        saved_ = live_;
        return {};
    }
    const platform::ini::WriteOutcome written = WriteSettings(live_, paths_.main);
    if (written) saved_ = live_;
    return written;
}

void ProfileLibrary::Reload(const std::string& macroFile, const std::string& recoilFile) {
    macroFile_ = macroFile;
    recoilFile_ = recoilFile;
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

bool ProfileLibrary::Full(ProfileKind kind) const {
    return Of(kind).size() >= static_cast<std::size_t>(kMaxProfilesPerFile);
}

int ProfileLibrary::FirstFreeNumber(ProfileKind kind) const {
    for (int number = 0; number < kMaxProfilesPerFile; ++number)
        if (PositionOf(kind, number) < 0) return number;
    return kMaxProfilesPerFile;
}

std::u16string ProfileLibrary::DefaultName(ProfileKind kind, std::u16string_view base) const {
    const std::vector<Entry>& list = Of(kind);
    for (int n = 1; n <= kMaxProfilesPerFile; ++n) {
        std::u16string candidate(base);
        candidate += u' ';
        for (char c : std::to_string(n)) candidate += static_cast<char16_t>(c);
        const bool taken = std::any_of(list.begin(), list.end(), [&](const Entry& e) { return e.name == candidate; });
        if (!taken) return candidate;
    }
    return {};
}

std::vector<ProfileFileRow> ProfileLibrary::Rows(ProfileKind kind) const {
    std::vector<ProfileFileRow> rows;
    for (const Entry& e : Of(kind)) {
        const MacroProfile p = kind == ProfileKind::Macro ? ReadMacroProfile(FileOf(kind), e.section)
                                                          : ReadRecoilProfile(FileOf(kind), e.section);
        rows.push_back(ProfileFileRow{e.section, e.name, p.body, p.repeatType, p.repeatCount});
    }
    return rows;
}

platform::ini::WriteOutcome ProfileLibrary::Rewrite(ProfileKind kind, const std::vector<ProfileFileRow>& rows) {
    const platform::ini::WriteOutcome written = RewriteFile(FileOf(kind), kind, rows);
    // Whatever happened, the list shows what the file now holds.
    Reload(macroFile_, recoilFile_);
    return written;
}

platform::ini::WriteOutcome ProfileLibrary::Remove(ProfileKind kind, int position) {
    std::vector<ProfileFileRow> rows = Rows(kind);
    if (position < 0 || position >= static_cast<int>(rows.size())) return platform::ini::WriteOutcome{EINVAL};
    rows.erase(rows.begin() + position);
    return Rewrite(kind, rows);
}

platform::ini::WriteOutcome ProfileLibrary::Import(ProfileKind kind, const std::string& exchangeFile,
                                                   std::u16string_view base) {
    if (Full(kind)) return platform::ini::WriteOutcome{ENOSPC};
    std::vector<ProfileFileRow> rows = Rows(kind);
    const std::size_t before = rows.size();
    ProfileFileRow row;
    row.section = FirstFreeNumber(kind);
    row.name = DefaultName(kind, base);
    if (!exchangeFile.empty()) {
        // The file's name replaces the default one, even when it is empty.
        const MacroProfile p = kind == ProfileKind::Macro ? ReadMacroProfile(exchangeFile, kExchangeSection)
                                                          : ReadRecoilProfile(exchangeFile, kExchangeSection);
        row.name = p.name;
        row.body = p.body;
        row.repeatType = p.repeatType;
        row.repeatCount = p.repeatCount;
    }
    for (std::size_t i = 0; i < before; ++i)
        if (rows[i].name == row.name) row.name += u"-1";
    rows.push_back(std::move(row));
    return Rewrite(kind, rows);
}

platform::ini::WriteOutcome ProfileLibrary::Export(ProfileKind kind, int position, const std::string& exchangeFile) const {
    const std::vector<Entry>& list = Of(kind);
    if (position < 0 || position >= static_cast<int>(list.size())) return platform::ini::WriteOutcome{EINVAL};
    const int section = list[static_cast<std::size_t>(position)].section;
    if (kind == ProfileKind::Macro) {
        const MacroProfile p = ReadMacroProfile(macroFile_, section);
        return WriteMacroProfile(exchangeFile, kExchangeSection, list[static_cast<std::size_t>(position)].name, p.body,
                                 p.repeatType, p.repeatCount);
    }
    const MacroProfile p = ReadRecoilProfile(recoilFile_, section);
    return WriteRecoilProfile(exchangeFile, kExchangeSection, list[static_cast<std::size_t>(position)].name, p.body,
                              p.bulletNum, p.repeatType, p.repeatCount);
}

}  // namespace mainwindow
