#include "platform/desktop/desktop.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/ini/ini.h"
#include "platform/log/log.h"
#include "platform/paths/paths.h"

namespace platform {

namespace {

constexpr const char* kGnomeMouseSchema = "org.gnome.desktop.peripherals.mouse";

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

// The few Xlib calls the pointer step needs. Xlib is loaded only when a
// display is named: a service without a display (or on Wayland without
// XWayland) never maps it.
struct Xlib {
    decltype(&XOpenDisplay) open = nullptr;
    decltype(&XChangePointerControl) changePointer = nullptr;
    decltype(&XSync) sync = nullptr;
    decltype(&XCloseDisplay) close = nullptr;

    static const Xlib* Get() {
        static const Xlib lib = [] {
            Xlib x;
            void* handle = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
            if (handle == nullptr) return x;
            x.open = reinterpret_cast<decltype(&XOpenDisplay)>(::dlsym(handle, "XOpenDisplay"));
            x.changePointer =
                reinterpret_cast<decltype(&XChangePointerControl)>(::dlsym(handle, "XChangePointerControl"));
            x.sync = reinterpret_cast<decltype(&XSync)>(::dlsym(handle, "XSync"));
            x.close = reinterpret_cast<decltype(&XCloseDisplay)>(::dlsym(handle, "XCloseDisplay"));
            return x;
        }();
        return lib.open && lib.changePointer && lib.sync && lib.close ? &lib : nullptr;
    }
};

// Runs `apply` on the X11 display named by DISPLAY, when there is one. The
// connection lives only for the call: the service keeps no display open.
template <typename F>
void WithDisplay(F apply) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return;
    const Xlib* x = Xlib::Get();
    if (x == nullptr) return;
    Display* display = x->open(name);
    if (display == nullptr) return;
    apply(*x, display);
    x->sync(display, False);
    x->close(display);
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

// The GNOME mouse settings, looked up once; absent when the schema is not
// installed (g_settings_new would abort on an unknown schema).
struct LinuxDesktopMouse::Gnome {
    GSettings* settings = nullptr;
    GSettingsSchema* schema = nullptr;

    Gnome() {
        if (!SettingsBackendReachable()) return;
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        if (source == nullptr) return;
        schema = g_settings_schema_source_lookup(source, kGnomeMouseSchema, TRUE);
        if (schema != nullptr) settings = g_settings_new(kGnomeMouseSchema);
    }
    ~Gnome() {
        if (settings != nullptr) {
            g_settings_sync();
            g_object_unref(settings);
        }
        if (schema != nullptr) g_settings_schema_unref(schema);
    }
    bool Has(const char* key) const {
        return settings != nullptr && g_settings_schema_has_key(schema, key);
    }
};

LinuxDesktopMouse::LinuxDesktopMouse(std::string storedFile)
    : stored_(std::move(storedFile)), gnome_(std::make_unique<Gnome>()) {}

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
    if (gnome_->Has("double-click")) {
        g_settings_set_int(gnome_->settings, "double-click", static_cast<int>(milliseconds));
        g_settings_sync();
    }
}

void LinuxDesktopMouse::SetAcceleration(int threshold1, int /*threshold2*/, int acceleration) {
    const bool on = acceleration != 0;
    if (gnome_->Has("accel-profile")) {
        g_settings_set_string(gnome_->settings, "accel-profile", on ? "adaptive" : "flat");
        g_settings_sync();
    }
    // Core pointer: doubled speed beyond the first threshold, or none.
    WithDisplay([&](const Xlib& x, Display* display) {
        if (on)
            x.changePointer(display, True, True, 2, 1, threshold1);
        else
            x.changePointer(display, True, True, 1, 1, 0);
    });
}

void LinuxDesktopMouse::SetPointerSpeed(int speed) {
    if (gnome_->Has("speed")) {
        const double value = std::clamp((speed - 10) / 10.0, -1.0, 1.0);
        g_settings_set_double(gnome_->settings, "speed", value);
        g_settings_sync();
    }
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
