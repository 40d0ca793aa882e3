/*
 * Finds the folders and files the program uses on a Linux desktop, from the environment, the
 * password database, /proc/self/exe and the user-dirs.dirs file, and resolves relative paths
 * case-insensitively against what is on disk. The folder helpers build on each other: HomeFolder
 * feeds AppDataFolder, which feeds SettingsFolder and the three settings paths and is also where
 * UserDir reads user-dirs.dirs. DesktopFolder and PicturesFolder prefer that file and otherwise
 * fall back to the home folder. The only shared mutable state is the test override of the program
 * folder, and a mutex guards it. CreateSettingsFolder is the only function here that creates
 * folders.
 */
#include "platform/paths/paths.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/ini/file_io.h"
#include "platform/ini/ini.h"

namespace platform {
namespace {

// Guards g_programFolderOverride, because a test may set it while another thread calls
// ProgramFolder.
std::mutex g_programFolderMutex;
// When non-empty, ProgramFolder returns this instead of reading /proc/self/exe.
// SetProgramFolderForTesting keeps it ending in '/'.
std::string g_programFolderOverride;

// A lone "/" is kept as it is: "/home/u//" becomes "/home/u", and "/" stays "/".
std::string StripTrailingSlashes(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// stat follows links, so a link to a folder counts as a folder.
bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& path) {
    if (path.empty()) return false;
    if (IsDirectory(path)) return true;
    std::size_t slash = path.find_last_of('/');
    // The parent is made first by recursing on the part before the last '/'. For "/a/b" the
    // recursion reaches "/a" and stops there, because a '/' at index 0 leaves no parent to make.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
    // EEXIST is accepted because the entry may have appeared since the IsDirectory check above.
    // The final IsDirectory then rejects a plain file of that name.
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return IsDirectory(path);
    return false;
}

// The entry of `folder` named `name` in any letter case; an exact match wins,
// then the first in byte order so the choice does not depend on the
// directory's internal order.
std::string FindEntryNoCase(const std::string& folder, std::string_view name) {
    // `folder` must end in '/', or be empty for the current folder, because the name is appended
    // directly. lstat lets an exact name count even when it is a link that leads nowhere.
    std::string exact = folder + std::string(name);
    struct stat st {};
    if (::lstat(exact.c_str(), &st) == 0) return std::string(name);
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    std::string best;
    while (dirent* e = ::readdir(dir)) {
        std::string_view n(e->d_name);
        // Among several case variants the smallest in byte order wins. With "Skin" and "SKIN" both
        // present, "SKIN" is chosen because 'K' (0x4B) sorts before 'k' (0x6B).
        if (ini::EqualsIgnoreCase(n, name) && (best.empty() || n < best)) best = std::string(n);
    }
    ::closedir(dir);
    // The result is "" when nothing matches or the folder cannot be opened.
    return best;
}

// The value of XDG_<NAME>_DIR in user-dirs.dirs, "" when not set there.
std::string UserDir(std::string_view name) {
    std::string config = AppDataFolder();
    if (config.empty()) return {};
    std::string text;
    if (!ini::detail::ReadWholeFile(config + "/user-dirs.dirs", text)) return {};
    const std::string key = "XDG_" + std::string(name) + "_DIR";
    std::string_view rest(text);
    while (!rest.empty()) {
        std::size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        // A last line with no newline is still examined, because `rest` only becomes empty after
        // it.
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        // The key must be followed directly by '=', so "XDG_DESKTOP_DIRX=..." and "XDG_DESKTOP_DIR
        // =..." are both skipped.
        if (line.substr(0, key.size()) != key || line.size() <= key.size() || line[key.size()] != '=') continue;
        std::string_view value = line.substr(key.size() + 1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.remove_suffix(1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        std::string result;
        // "$HOME/Pictures" becomes HomeFolder() + "/Pictures". Only a leading $HOME is expanded.
        if (value.substr(0, 5) == "$HOME") {
            result = HomeFolder() + std::string(value.substr(5));
        } else if (!value.empty() && value.front() == '/') {
            result = std::string(value);
        } else {
            // A later line for the same key can still supply a usable value, because the loop goes
            // on.
            continue;  // relative paths are not allowed there
        }
        // The first usable line for the key wins.
        return StripTrailingSlashes(result);
    }
    return {};
}

}  // namespace

FileStamp StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    // Seconds and nanoseconds are folded into one count: 2 s and 5 ns give 2000000005.
    return {true, static_cast<std::uint64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool IsFile(const std::string& path) { return StampOf(path).exists; }

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    // HOME is used only when it is absolute. An empty or relative HOME falls through to the
    // password database.
    if (home && home[0] == '/') return StripTrailingSlashes(home);
    if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return StripTrailingSlashes(pw->pw_dir);
    return {};
}

std::string AppDataFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return StripTrailingSlashes(config);
    std::string home = HomeFolder();
    if (home.empty()) return {};
    // A home of "/" gives "/.config" and not "//.config".
    return (home == "/" ? std::string() : home) + "/.config";
}

std::string SettingsFolder() {
    std::string base = AppDataFolder();
    if (base.empty()) return {};
    return (base == "/" ? std::string() : base) + "/Talvex/Fennimo/";
}

std::string MainSettingsPath() {
    std::string folder = SettingsFolder();
    // SettingsFolder already ends in '/', so the file name is simply appended.
    return folder.empty() ? folder : folder + "Fennimo";
}

std::string MacroSettingsPath() {
    std::string folder = SettingsFolder();
    return folder.empty() ? folder : folder + "MacroSetting";
}

std::string RecoilSettingsPath() {
    std::string folder = SettingsFolder();
    return folder.empty() ? folder : folder + "BulletSetting";
}

bool CreateSettingsFolder() {
    std::string folder = SettingsFolder();
    if (folder.empty()) return false;
    // MakeFolders splits at the last '/', so the settings folder's own trailing '/' is dropped
    // first.
    return MakeFolders(StripTrailingSlashes(folder));
}

std::string ProgramFolder() {
    {
        // The lock covers only the read of the override. readlink needs no lock.
        std::lock_guard<std::mutex> lock(g_programFolderMutex);
        if (!g_programFolderOverride.empty()) return g_programFolderOverride;
    }
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string exe(buf, static_cast<std::size_t>(n));
    std::size_t slash = exe.rfind('/');
    // The '/' is kept: "/opt/app/bin/prog" gives "/opt/app/bin/".
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

void SetProgramFolderForTesting(std::string folder) {
    // An empty folder stays empty, which brings back the lookup through /proc/self/exe.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::lock_guard<std::mutex> lock(g_programFolderMutex);
    g_programFolderOverride = std::move(folder);
}

std::string ResolvePathCaseInsensitive(std::string_view base, std::string_view relative) {
    std::string result(base);
    // The base ends in '/' before the first lookup, because FindEntryNoCase appends names
    // directly. An empty base stays empty, so lookups run in the current folder.
    if (!result.empty() && result.back() != '/') result += '/';
    bool scanning = true;  // false once a component does not exist: nothing below it can
    bool first = true;
    std::size_t i = 0;
    // Example: base "/p" with "Skins\\Dark\\a.PNG" looks up "Skins" in "/p/". If "skins" exists,
    // it then looks up "Dark" in "/p/skins/". Once a name is missing, that part and every later
    // part are appended as written.
    while (i <= relative.size()) {
        std::size_t end = relative.find_first_of("/\\", i);
        if (end == std::string_view::npos) end = relative.size();
        std::string_view part = relative.substr(i, end - i);
        i = end + 1;
        // Doubled separators and "." parts add nothing to the result.
        if (part.empty() || part == ".") {
            if (end == relative.size()) break;
            continue;
        }
        if (!first) result += '/';
        first = false;
        std::string name;
        // ".." is never looked up and does not stop the scanning, so parts after it are still
        // matched on disk.
        if (scanning && part != "..") name = FindEntryNoCase(result, part);
        if (name.empty()) {
            if (part != "..") scanning = false;
            name = std::string(part);
        }
        result += name;
        if (end == relative.size()) break;
    }
    // A trailing separator in `relative` comes out as a single '/' at the end of the result.
    if (!relative.empty() && (relative.back() == '/' || relative.back() == '\\') && !result.empty() &&
        result.back() != '/')
        result += '/';
    return result;
}

std::string ResolveProgramPath(std::string_view relative) {
    return ResolvePathCaseInsensitive(ProgramFolder(), relative);
}

std::string DesktopFolder() {
    std::string dir = UserDir("DESKTOP");
    if (!dir.empty()) return dir;
    std::string home = HomeFolder();
    return home.empty() ? home : (home == "/" ? std::string() : home) + "/Desktop";
}

std::string PicturesFolder() {
    std::string dir = UserDir("PICTURES");
    return dir.empty() ? HomeFolder() : dir;
}

}  // namespace platform
