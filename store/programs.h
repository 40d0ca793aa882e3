#pragma once
// Programs bound to profiles: each profile stores up to eight programs as a
// path ("ExePath%d") and a name ("ExeName%d"). A running process is that
// program when its executable is the stored path, or, for a Windows program
// run through a loader (Wine, Proton: the executable is then the loader), when
// the stored name is the Windows program name found on its command line,
// compared without case. A program belongs to one profile at a time.
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/process.h"
#include "store/settings.h"

namespace store {

using platform::ProcessImage;
using platform::RunningProcess;

// One stored program.
struct ProgramEntry {
    std::string path;
    std::string name;

    friend bool operator==(const ProgramEntry&, const ProgramEntry&) = default;
};

// The last component of a Linux or Windows path ("C:\\Games\\Game.exe" and
// "/games/Game.exe" both give "Game.exe").
std::string_view BaseName(std::string_view path);

// True for a Windows program's file name ("Game.exe", any letter case).
bool IsWindowsProgramName(std::string_view name);

// The first argument that names a Windows program, as written on the
// command line (path included); empty when there is none.
std::string WindowsProgramArgument(const std::vector<std::string>& args);

// The rule above. An entry with neither path nor a Windows name matches
// nothing.
bool MatchesProgram(const ProgramEntry& entry, const ProcessImage& process);

// Two stored entries denote the same program: equal paths, or equal Windows
// program names without case.
bool SameProgram(const ProgramEntry& a, const ProgramEntry& b);

// The entry under which a running process is stored when the user binds it:
// a Windows program run through a loader is kept by its name on the command
// line (its path there; never the loader's, which every such program shares),
// anything else by its executable and `displayName`.
ProgramEntry EntryForProcess(const ProcessImage& process, const std::string& displayName);

// The programs among `processes`, one entry per program (as binding stores
// it: EntryForProcess with the process name), sorted by name without case.
std::vector<ProgramEntry> DistinctPrograms(const std::vector<RunningProcess>& processes);

// The programs of a profile, in stored order, skipping empty places.
std::vector<ProgramEntry> ProgramsOf(const ProfileRecord& profile);
// Stores `programs` (at most kPrograms; the rest is cut) from the first place
// on and empties the remaining places.
void SetPrograms(ProfileRecord& profile, const std::vector<ProgramEntry>& programs);

// The slot (below the profile count) whose programs include the process;
// -1 when no profile in use names it.
int SlotOfProcess(const SettingsRecord& settings, const ProcessImage& process);

// A native Wayland window tells only its app id, not its process. The app id
// names a running process when, letters' case ignored, it is the file name
// of the process's executable or the process's name (as far as the kernel
// keeps it: 15 bytes), or, for a reverse-domain app id
// ("org.example.Viewer"), when its last part is.
bool AppIdNamesProcess(std::string_view appId, const RunningProcess& process);

// The pid of the process behind a window with `appId`: among the processes
// the app id names, the first (in the order given) whose program is bound to
// a profile in use, otherwise the first; 0 when it names none.
int ProcessOfAppId(const SettingsRecord& settings, std::string_view appId, const std::vector<RunningProcess>& processes);

// In a Wayland session two sources tell which window is active: XWayland's
// root for X11 windows (with the pid of their program, 0 when none is active
// or its program is unknown) and the compositor, for every window, by app id
// (resolved to a pid, 0 when no process matches). The compositor also lists
// X11 windows, by an app id that may name the wrong process (two windows of
// one executable) or none (a Windows game behind a loader), while XWayland
// knows their program exactly; and XWayland's active window becomes none
// whenever a native window is activated. So the window XWayland names is the
// active one, and otherwise the compositor's: whichever was activated last.
class FocusSources {
public:
    enum Source { kX11, kWayland };
    void Report(Source source, int pid) { pids_[source] = pid; }
    int FocusedPid() const { return pids_[kX11] > 0 ? pids_[kX11] : pids_[kWayland]; }

private:
    int pids_[2] = {0, 0};
};

// The slot (below the profile count, other than `except`) that holds the same
// program as `entry`; -1 when none.
int SlotHoldingProgram(const SettingsRecord& settings, const ProgramEntry& entry, int except = -1);

// Stores `programs` as the programs of `slot` and takes each of them away
// from every other slot in use, since a program belongs to one profile.
// Returns the other slots that lost a program, in slot order.
std::vector<int> StoreProgramList(SettingsRecord& settings, int slot, const std::vector<ProgramEntry>& programs);

// Writes the programs ("ExePath%d", "ExeName%d") of each slot in `slots`
// into that slot's profile section, and nothing else, in one atomic write.
platform::ini::WriteOutcome WritePrograms(const SettingsRecord& settings, const std::vector<int>& slots,
                                          const std::string& path);

}  // namespace store
