/*
 * Matches running processes against the programs stored in profile slots, and edits those program
 * lists. MatchesProgram compares a stored entry with a process, and SameProgram compares two
 * stored entries; both use BaseName and a case-free compare of Windows names. EntryForProcess
 * turns a process into the entry that binding stores. Slot searches walk only the slots below the
 * clamped profile count, decoding each profile's texts afresh through ProgramsOf. StoreProgramList
 * changes the record in memory and returns the slots it touched, and WritePrograms then writes
 * just those slots' program keys to the file.
 */
#include "store/programs.h"

#include <algorithm>
#include <cctype>

#include "platform/ini/ini.h"

namespace store {

namespace {

// The size check comes first, so std::equal never reads past the end of b; the cast to unsigned
// char keeps std::tolower defined for bytes above 127.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The count is clamped because this can run on a record that has not been validated, where it may
// be negative or above six; slot indexes then stay inside profiles.
int UsedSlots(const SettingsRecord& settings) { return std::clamp(settings.profileCount, 0, kProfileSlots); }

}  // namespace

std::string_view BaseName(std::string_view path) {
    // Both separators are searched, so one call serves Linux and Windows paths; a path ending in a
    // separator gives an empty name.
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool IsWindowsProgramName(std::string_view name) {
    // The name must be longer than four characters, so ".exe" alone is not a program name.
    return name.size() > 4 && EqualNoCase(name.substr(name.size() - 4), ".exe");
}

std::string WindowsProgramArgument(const std::vector<std::string>& args) {
    // Returns the whole argument, path included, not only its base name.
    for (const std::string& arg : args)
        if (IsWindowsProgramName(BaseName(arg))) return arg;
    return {};
}

bool MatchesProgram(const ProgramEntry& entry, const ProcessImage& process) {
    // An empty stored path never matches, even when process.exe is empty.
    if (!entry.path.empty() && entry.path == process.exe) return true;
    // Only a Windows name is looked for on the command line: a native
    // program's name there ("man xterm") says nothing about what runs.
    if (!IsWindowsProgramName(entry.name)) return false;
    // Compares base names, so "C:\\Games\\Game.exe" and "game.EXE" on the command line both match
    // the stored name "Game.exe".
    return std::any_of(process.args.begin(), process.args.end(),
                       [&](const std::string& arg) { return EqualNoCase(BaseName(arg), entry.name); });
}

bool SameProgram(const ProgramEntry& a, const ProgramEntry& b) {
    if (!a.path.empty() && a.path == b.path) return true;
    return IsWindowsProgramName(a.name) && EqualNoCase(a.name, b.name);
}

ProgramEntry EntryForProcess(const ProcessImage& process, const std::string& displayName) {
    const std::string windows = WindowsProgramArgument(process.args);
    // For a command line holding "C:\\Games\\Game.exe", this gives path "C:\\Games\\Game.exe" and
    // name "Game.exe", whatever the display name.
    if (!windows.empty()) return {windows, std::string(BaseName(windows))};
    return {process.exe, displayName.empty() ? std::string(BaseName(process.exe)) : displayName};
}

std::vector<ProgramEntry> ProgramsOf(const ProfileRecord& profile) {
    std::vector<ProgramEntry> programs;
    for (std::size_t i = 0; i < kPrograms; ++i) {
        ProgramEntry e{TextUtf8(profile.programPaths[i]), TextUtf8(profile.programNames[i])};
        // A place counts as used when either text is set, so stored gaps are dropped and later
        // entries move up.
        if (!e.path.empty() || !e.name.empty()) programs.push_back(std::move(e));
    }
    return programs;
}

void SetPrograms(ProfileRecord& profile, const std::vector<ProgramEntry>& programs) {
    for (std::size_t i = 0; i < kPrograms; ++i) {
        const bool used = i < programs.size();
        SetTextUtf8(profile.programPaths[i], used ? programs[i].path : std::string());
        SetTextUtf8(profile.programNames[i], used ? programs[i].name : std::string());
    }
}

int SlotOfProcess(const SettingsRecord& settings, const ProcessImage& process) {
    // Slots are tried in order, so when two slots hold the program the lower one wins.
    for (int slot = 0; slot < UsedSlots(settings); ++slot)
        for (const ProgramEntry& e : ProgramsOf(settings.profiles[static_cast<std::size_t>(slot)]))
            if (MatchesProgram(e, process)) return slot;
    return -1;
}

bool AppIdNamesProcess(std::string_view appId, const RunningProcess& process) {
    // The kernel keeps 15 bytes of a process name (TASK_COMM_LEN less its
    // end); a longer app id can only be compared that far with it.
    constexpr std::size_t kNameBytes = 15;
    auto names = [&](std::string_view id) {
        if (id.empty()) return false;
        // The first test uses the whole id; the second compares only the first 15 bytes of the id
        // with the kernel's name.
        return EqualNoCase(id, BaseName(process.image.exe)) || EqualNoCase(id.substr(0, kNameBytes), process.name);
    };
    if (names(appId)) return true;
    const std::size_t dot = appId.rfind('.');
    // With "org.example.Viewer" the second try uses "Viewer". The dot > 0 test skips an id that
    // only begins with a dot; a trailing dot gives an empty part, which names() rejects.
    return dot != std::string_view::npos && dot > 0 && names(appId.substr(dot + 1));
}

int ProcessOfAppId(const SettingsRecord& settings, std::string_view appId, const std::vector<RunningProcess>& processes) {
    // 0 marks that no process has matched yet, and it is also the result when none matches.
    int first = 0;
    for (const RunningProcess& p : processes) {
        if (!AppIdNamesProcess(appId, p)) continue;
        // A bound process is returned at once; an unbound one is only remembered if it is the
        // first match.
        if (SlotOfProcess(settings, p.image) >= 0) return p.pid;
        if (first == 0) first = p.pid;
    }
    return first;
}

int SlotHoldingProgram(const SettingsRecord& settings, const ProgramEntry& entry, int except) {
    for (int slot = 0; slot < UsedSlots(settings); ++slot) {
        if (slot == except) continue;
        for (const ProgramEntry& e : ProgramsOf(settings.profiles[static_cast<std::size_t>(slot)]))
            if (SameProgram(e, entry)) return slot;
    }
    return -1;
}

std::vector<int> StoreProgramList(SettingsRecord& settings, int slot, const std::vector<ProgramEntry>& programs) {
    std::vector<int> changed;
    if (slot < 0 || slot >= kProfileSlots) return changed;
    // Entries beyond kPrograms are dropped here, before the other slots are cleaned, so a program
    // that is cut off stays in its old slot.
    std::vector<ProgramEntry> kept(programs.begin(),
                                   programs.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(programs.size(), kPrograms)));
    for (int other = 0; other < UsedSlots(settings); ++other) {
        if (other == slot) continue;
        ProfileRecord& profile = settings.profiles[static_cast<std::size_t>(other)];
        std::vector<ProgramEntry> rest = ProgramsOf(profile);
        // remove_if keeps the order of the entries that stay; SetPrograms then writes them from
        // the first place on.
        const auto end = std::remove_if(rest.begin(), rest.end(), [&](const ProgramEntry& e) {
            return std::any_of(kept.begin(), kept.end(), [&](const ProgramEntry& k) { return SameProgram(k, e); });
        });
        // A slot that loses nothing is neither rewritten nor reported.
        if (end == rest.end()) continue;
        rest.erase(end, rest.end());
        SetPrograms(profile, rest);
        changed.push_back(other);
    }
    // The target slot is written last and is not limited by UsedSlots, so any slot in
    // 0..kProfileSlots-1 takes the list.
    SetPrograms(settings.profiles[static_cast<std::size_t>(slot)], kept);
    return changed;
}

platform::ini::WriteOutcome WritePrograms(const SettingsRecord& settings, const std::vector<int>& slots,
                                          const std::string& path) {
    platform::ini::Batch batch;
    for (int slot : slots) {
        // Out-of-range slot numbers are skipped instead of indexing past profiles.
        if (slot < 0 || slot >= kProfileSlots) continue;
        const ProfileRecord& p = settings.profiles[static_cast<std::size_t>(slot)];
        const std::string section = ProfileSectionName(settings.sectionNumbers[static_cast<std::size_t>(slot)], false);
        // All kPrograms places are written, empty ones included, so entries that were removed are
        // cleared in the file and not left behind.
        for (std::size_t i = 0; i < kPrograms; ++i) {
            batch.WriteString(section, "ExePath" + std::to_string(i), TextUtf8(p.programPaths[i]));
            batch.WriteString(section, "ExeName" + std::to_string(i), TextUtf8(p.programNames[i]));
        }
    }
    return batch.Commit(path);
}

std::vector<ProgramEntry> DistinctPrograms(const std::vector<RunningProcess>& processes) {
    std::vector<ProgramEntry> programs;
    for (const RunningProcess& p : processes) {
        ProgramEntry e = EntryForProcess(p.image, p.name);
        // When several processes give the same program, only the first one's entry is kept.
        if (std::none_of(programs.begin(), programs.end(), [&](const auto& k) { return SameProgram(k, e); }))
            programs.push_back(std::move(e));
    }
    // std::sort is not stable, so entries whose names differ only in case can end up in any order.
    std::sort(programs.begin(), programs.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    });
    return programs;
}

}  // namespace store
