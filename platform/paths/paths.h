#pragma once
// Where things live on a Linux desktop.
//   application-data folder  $XDG_CONFIG_HOME, default ~/.config
//   settings files           <app-data>/Talvex/Fennimo/{Fennimo,MacroSetting,BulletSetting}
//   program folder           folder of the running executable, ending in '/'
//   desktop folder           XDG_DESKTOP_DIR of user-dirs.dirs, default ~/Desktop
//   pictures folder          XDG_PICTURES_DIR of user-dirs.dirs, default the home folder
// All folder results are absolute; an undeterminable folder gives "".
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// $XDG_CONFIG_HOME when set and absolute, else $HOME/.config (the home folder
// from the password database when HOME is unset). No trailing '/'. Never
// creates anything.
std::string AppDataFolder();

// "<app-data>/Talvex/Fennimo/" (with trailing '/'), or "" when the
// application-data folder is unknown.
std::string SettingsFolder();

// The three settings files; "" when the application-data folder is unknown.
std::string MainSettingsPath();    // ".../Talvex/Fennimo/Fennimo"
std::string MacroSettingsPath();   // ".../Talvex/Fennimo/MacroSetting"
std::string RecoilSettingsPath();  // ".../Talvex/Fennimo/BulletSetting"

// Creates the settings folder and any missing parents (mode 0700). Only
// `Gaming` calls this; the service never creates folders. True when the
// folder exists afterwards.
bool CreateSettingsFolder();

// What tells one version of a file on disk from another. A write through
// the ini layer replaces the file by a rename, which changes at least the
// modification time; an edit in place changes the time or the size.
// `exists` only for a regular file (a link to one counts).
struct FileStamp {
    bool exists = false;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    auto operator<=>(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);

// Whether `path` names a regular file (a link to one counts).
bool IsFile(const std::string& path);

// The folder of /proc/self/exe with a trailing '/'.
std::string ProgramFolder();
// Tests point the program folder elsewhere; "" restores the real one.
void SetProgramFolderForTesting(std::string folder);

// Joins `relative` (a path as the skin files spell it: '\\' or '/'
// separators, any letter case) to the program folder, matching each
// component case-insensitively against what exists on disk, one component
// at a time. An exact match wins over a case-insensitive one; components
// that exist in no case are appended as written, so the result names the
// file that a later create would make.
std::string ResolveProgramPath(std::string_view relative);
// The same resolution below any folder (`base` ends with '/' or not).
std::string ResolvePathCaseInsensitive(std::string_view base, std::string_view relative);

// The user's desktop and pictures folders, as `xdg-user-dir DESKTOP` and
// `xdg-user-dir PICTURES` give them (read from
// $XDG_CONFIG_HOME/user-dirs.dirs without starting a process). No trailing '/'.
std::string DesktopFolder();
std::string PicturesFolder();

// The home folder: $HOME, else the password database. No trailing '/'.
std::string HomeFolder();

}  // namespace platform
