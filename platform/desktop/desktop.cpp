#include "platform/desktop/desktop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/ini/ini.h"
#include "platform/log/log.h"
#include "platform/paths/paths.h"
#include "platform/process/process.h"
#include "platform/xcb/xcb_library.h"

namespace platform {

namespace {

std::string FolderOf(const std::string& file) {
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates `folder` and its missing parents, private to the user.
bool MakeFolders(const std::string& folder) {
    if (folder.empty()) return false;
    if (IsFolder(folder)) return true;
    if (!MakeFolders(FolderOf(folder))) return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || IsFolder(folder);
}

// Changes the core pointer's acceleration on the X11 display named by
// DISPLAY, when there is one, and waits until the server has it. The
// connection lives only for the call: the service keeps no display open.
void ChangePointerControl(int numerator, int denominator, int threshold) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return;
    const xcb::Library* x = xcb::Library::Get();
    if (x == nullptr) return;
    xcb_connection_t* c = x->Connect(name);
    if (c == nullptr) return;
    const auto request = x->xcb_change_pointer_control_checked(c, static_cast<std::int16_t>(numerator),
                                                               static_cast<std::int16_t>(denominator),
                                                               static_cast<std::int16_t>(threshold), 1, 1);
    std::free(x->xcb_request_check(c, request));
    x->xcb_disconnect(c);
}

// The desktop's settings daemon is reached over the session bus; without
// one (a service started outside a desktop session) the GNOME step is
// skipped instead of failing noisily on every write. An explicitly chosen
// backend (GSETTINGS_BACKEND) is always used.
bool SettingsBackendReachable() {
    if (std::getenv("GSETTINGS_BACKEND") != nullptr) return true;
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus != nullptr && *bus != '\0') return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    return runtime != nullptr && *runtime != '\0' &&
           ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

LinuxDesktopMouse::LinuxDesktopMouse(std::string storedFile, std::string gnomeHelper, HelperRunner runHelper)
    : stored_(std::move(storedFile)), gnomeHelper_(std::move(gnomeHelper)), runHelper_(std::move(runHelper)) {}

LinuxDesktopMouse::~LinuxDesktopMouse() = default;

bool LinuxDesktopMouse::OpenMouseKey(bool create) {
    // The store is open when its file can be written: its folder exists
    // (the file itself is created by the first write).
    const std::string folder = FolderOf(stored_);
    if (IsFolder(folder)) return true;
    return create && MakeFolders(folder);
}

// Every apply stores the same few values again; a value that is already
// there is not rewritten, which spares a synced file replacement each time.
bool LinuxDesktopMouse::StoreValue(const char* section, const std::string& name, const std::string& text) {
    if (stored_.empty()) return false;
    if (ini::File::Load(stored_).Find(section, name) == std::optional<std::string_view>(text)) return true;
    if (const ini::WriteOutcome written = ini::WriteString(stored_, section, name, text); !written) {
        log::Warning("could not store " + name + " in " + stored_ + ": " + written.Reason());
        return false;
    }
    return true;
}

bool LinuxDesktopMouse::WriteMouseValue(const std::string& name, const std::string& text) {
    return StoreValue(kMouseSection, name, text);
}

void LinuxDesktopMouse::SetDoubleClickTime(unsigned milliseconds) {
    gnomePending_.emplace_back("double-click", std::to_string(static_cast<int>(milliseconds)));
}

void LinuxDesktopMouse::SetAcceleration(int threshold1, int /*threshold2*/, int acceleration) {
    const bool on = acceleration != 0;
    gnomePending_.emplace_back("accel-profile", on ? "'adaptive'" : "'flat'");
    // Core pointer: doubled speed beyond the first threshold, or none.
    if (on)
        ChangePointerControl(2, 1, threshold1);
    else
        ChangePointerControl(1, 1, 0);
}

void LinuxDesktopMouse::SetPointerSpeed(int speed) {
    // GNOME's speed runs from -1 to 1 in tenths here, written with a point
    // whatever the locale says and as short as the number allows ("-0.8",
    // "0", "1"). Whole numbers only: the service has no other use for the
    // library's floating-point formatting, whose code would stay mapped for
    // this one value.
    const int tenths = std::clamp(speed - 10, -10, 10);
    const int magnitude = tenths < 0 ? -tenths : tenths;
    std::string text = tenths < 0 ? "-" : "";
    text += std::to_string(magnitude / 10);
    if (magnitude % 10 != 0) {
        text += '.';
        text += std::to_string(magnitude % 10);
    }
    gnomePending_.emplace_back("speed", std::move(text));
}

void LinuxDesktopMouse::Commit() {
    std::vector<std::pair<std::string, std::string>> values;
    values.swap(gnomePending_);
    if (values.empty() || gnomeHelper_.empty() || !SettingsBackendReachable()) return;
    if (::access(gnomeHelper_.c_str(), X_OK) != 0) return;
    std::vector<std::string> args{gnomeHelper_};
    for (auto& [key, text] : values) {
        args.push_back(std::move(key));
        args.push_back(std::move(text));
    }
    if (runHelper_) {
        runHelper_(args);
        return;
    }
    ChildProcess helper;
    if (helper.Start(args) && helper.Wait() != 0)
        log::Debug("desktop: " + gnomeHelper_ + " did not write the GNOME mouse settings\n");
}

void LinuxDesktopMouse::SetWheelScrollLines(std::uint32_t lines) {
    // No desktop-wide wheel setting exists; the choice is kept for the user.
    if (stored_.empty() || !OpenMouseKey(false)) return;
    const std::string text = lines == kWheelPageScroll ? "-1" : std::to_string(lines);
    StoreValue(kDesktopSection, "WheelScrollLines", text);
}

std::string DesktopMouseFile() {
    const std::string folder = SettingsFolder();
    return folder.empty() ? std::string() : folder + "DesktopMouse";
}

}  // namespace platform
