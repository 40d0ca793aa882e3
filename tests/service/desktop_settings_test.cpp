// The desktop values of a profile: what the logic asks of the desktop, what
// lands in the stored values file, in the GNOME settings and on an X11
// display.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/ini/ini.h"
#include "service/desktop_settings.h"

// Last: Xlib defines macros (None, Bool ...) that clash with other headers.
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace {

// GLib picks its settings backend and the user's config folder once per
// process, so both are pointed at a private folder before anything runs.
struct PrivateGSettings {
    // Holds the private folder that XDG_CONFIG_HOME points at, so the GLib keyfile backend writes
    // below it (see GnomeKey).
    std::string home;
    PrivateGSettings() {
        char pattern[] = "/tmp/fennimo-gsettings-XXXXXX";
        // mkdtemp replaces the XXXXXX in the pattern in place, so the folder name is unique for
        // each run.
        home = ::mkdtemp(pattern);
        ::setenv("GSETTINGS_BACKEND", "keyfile", 1);
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        ::unsetenv("DISPLAY");
    }
    // Runs at process exit, after every test, and removes the keyfile backend's files with the
    // folder; errors go into ec instead of throwing from a destructor.
    ~PrivateGSettings() {
        std::error_code ec;
        fs::remove_all(home, ec);
    }
};
// A namespace-scope object is built during static initialisation, before main and before any test
// touches GLib, so the environment it sets is already in place when GLib reads it.
const PrivateGSettings gPrivate;

// Each test gets a fresh folder that is removed with all its contents when the object goes out of
// scope.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/fennimo-desktop-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Records what the logic asks of the desktop.
class RecordingDesktop : public platform::DesktopMouse {
public:
    bool storeExists = true;    // the stored values open without creating
    bool storeCreatable = true; // ... or can be created
    bool created = false;
    std::map<std::string, std::string> stored;
    std::vector<std::string> calls;
    unsigned doubleClick = 0;
    // -1 means "never called", so a case that expects 0 tells a zero apart from a missing call.
    int t1 = -1, t2 = -1, accel = -1, speed = -1;
    std::uint32_t wheel = 0;

    // Models open-or-create: an existing store always opens; a missing one opens only when the
    // caller asks to create it and creation is allowed, and then it is marked as created.
    bool OpenMouseKey(bool create) override {
        if (storeExists) return true;
        if (create && storeCreatable) {
            storeExists = created = true;
            return true;
        }
        return false;
    }
    bool WriteMouseValue(const std::string& name, const std::string& text) override {
        stored[name] = text;
        return true;
    }
    void SetDoubleClickTime(unsigned ms) override {
        calls.push_back("doubleclick");
        doubleClick = ms;
    }
    void SetAcceleration(int a, int b, int c) override {
        calls.push_back("acceleration");
        t1 = a, t2 = b, accel = c;
    }
    void SetPointerSpeed(int s) override {
        calls.push_back("speed");
        speed = s;
    }
    void SetWheelScrollLines(std::uint32_t lines) override {
        calls.push_back("wheel");
        wheel = lines;
    }
    void Commit() override { calls.push_back("commit"); }
};

// One expected outcome for each input: the session values the desktop receives and the texts the
// store should hold.
struct LogicCase {
    const char* name;
    service::DesktopValues values;
    unsigned doubleClick;
    const char* storedTime;
    const char* mouseSpeed;
    const char* threshold1;
    const char* threshold2;
    int t1, t2, accel;
    int speed;
    std::uint32_t wheel;
};

// In these rows the double-click time drops 80 ms for each step of the first value (1 gives 920, 4
// gives 680, 10 gives 200). The pointer speed is twice the second value (5 gives 10). The
// precision flag alone sets thresholds 6 and 10 with acceleration 1. The last flag replaces the
// line count with kWheelPageScroll.
const LogicCase kLogicCases[] = {
    {"defaults", {4, 5, 0, 3, 0}, 680, "680", "0", "0", "0", 0, 0, 0, 10, 3},
    {"slowest_pointer_longest_click", {1, 1, 0, 1, 0}, 920, "920", "0", "0", "0", 0, 0, 0, 2, 1},
    {"fastest_pointer_shortest_click", {10, 10, 0, 10, 0}, 200, "200", "0", "0", "0", 0, 0, 0, 20, 10},
    {"precision_stores_full_texts", {4, 5, 1, 3, 0}, 680, "680", "1", "6", "10", 6, 10, 1, 10, 3},
    {"page_scrolling_whatever_the_lines", {4, 5, 0, 7, 1}, 680, "680", "0", "0", "0", 0, 0, 0, 10,
     platform::kWheelPageScroll},
};

TEST(DesktopSettingsLogic, ValuesReachTheDesktopAndTheStore) {
    for (const LogicCase& c : kLogicCases) {
        SCOPED_TRACE(c.name);
        RecordingDesktop d;
        service::ApplyDesktopSettings(c.values, d);
        EXPECT_EQ(d.doubleClick, c.doubleClick);
        // operator[] inserts an empty string for a key that was never written, so a missing value
        // fails against the expected text instead of throwing.
        EXPECT_EQ(d.stored["DoubleClickSpeed"], c.storedTime);
        EXPECT_EQ(d.stored["MouseSpeed"], c.mouseSpeed);
        EXPECT_EQ(d.stored["MouseThreshold1"], c.threshold1);
        EXPECT_EQ(d.stored["MouseThreshold2"], c.threshold2);
        EXPECT_EQ(d.t1, c.t1);
        EXPECT_EQ(d.t2, c.t2);
        EXPECT_EQ(d.accel, c.accel);
        EXPECT_EQ(d.speed, c.speed);
        EXPECT_EQ(d.wheel, c.wheel);
        // The session values take effect together, once all are set.
        EXPECT_EQ(d.calls, (std::vector<std::string>{"doubleclick", "acceleration", "speed", "wheel", "commit"}));
    }
}

// The store is missing but can be created. The double-click value is not written, while the
// pointer thresholds are, so only the pointer step opens the store with create set.
TEST(DesktopSettingsLogic, OnlyThePointerStepCreatesTheStore) {
    RecordingDesktop d;
    d.storeExists = false;
    service::ApplyDesktopSettings({4, 5, 1, 3, 0}, d);
    EXPECT_TRUE(d.created);
    EXPECT_EQ(d.stored.count("DoubleClickSpeed"), 0u);
    EXPECT_EQ(d.stored["MouseThreshold2"], "10");
}

// Neither open nor create succeeds, yet every session value still arrives: first value 2 gives 840
// ms and second value 8 gives speed 16.
TEST(DesktopSettingsLogic, AnUnusableStoreSkipsOnlyTheStoredValues) {
    RecordingDesktop d;
    d.storeExists = false;
    d.storeCreatable = false;
    service::ApplyDesktopSettings({2, 8, 1, 5, 0}, d);
    EXPECT_TRUE(d.stored.empty());
    EXPECT_EQ(d.doubleClick, 840u);
    EXPECT_EQ(d.accel, 1);
    EXPECT_EQ(d.speed, 16);
    EXPECT_EQ(d.wheel, 5u);
}

// ---- The Linux desktop ------------------------------------------------------

std::string StoredFile(const TempDir& dir) { return dir.path() + "/Talvex/Fennimo/DesktopMouse"; }
// FENNIMO_PROGRAM_DIR comes from the build, so the helper path points at the built program folder.
std::string GnomeHelper() { return std::string(FENNIMO_PROGRAM_DIR) + platform::kGnomeMouseHelper; }

// The first apply runs with no Talvex folder at all. The final check masks the permission bits and
// expects owner_all only, so the created folder must be private to its owner.
TEST(LinuxDesktopStore, WritesTheTextValuesAndCreatesItsFolder) {
    TempDir dir;
    const std::string file = StoredFile(dir);
    {
        platform::LinuxDesktopMouse desktop(file, GnomeHelper());
        service::ApplyDesktopSettings({4, 5, 1, 3, 0}, desktop);  // first run: no folder yet
        service::ApplyDesktopSettings({4, 5, 1, 3, 0}, desktop);
    }
    const auto ini = platform::ini::File::Load(file);
    ASSERT_TRUE(ini.Exists());
    EXPECT_EQ(ini.GetString("Control Panel\\Mouse", "DoubleClickSpeed", "?"), "680");
    EXPECT_EQ(ini.GetString("Control Panel\\Mouse", "MouseSpeed", "?"), "1");
    EXPECT_EQ(ini.GetString("Control Panel\\Mouse", "MouseThreshold1", "?"), "6");
    EXPECT_EQ(ini.GetString("Control Panel\\Mouse", "MouseThreshold2", "?"), "10");
    EXPECT_EQ(ini.GetString("Control Panel\\Desktop", "WheelScrollLines", "?"), "3");
    EXPECT_EQ(fs::status(dir.path() + "/Talvex/Fennimo").permissions() & fs::perms::all,
              fs::perms::owner_all);
}

// The second apply turns precision off and page scrolling on. Page scrolling is stored as "-1",
// and the mouse section still has exactly four keys, so each value is replaced rather than added
// again.
TEST(LinuxDesktopStore, LaterAppliesReplaceValuesInPlace) {
    TempDir dir;
    const std::string file = StoredFile(dir);
    platform::LinuxDesktopMouse desktop(file, GnomeHelper());
    service::ApplyDesktopSettings({4, 5, 1, 3, 0}, desktop);
    service::ApplyDesktopSettings({9, 5, 0, 3, 1}, desktop);
    const auto ini = platform::ini::File::Load(file);
    EXPECT_EQ(ini.GetString("Control Panel\\Mouse", "DoubleClickSpeed", "?"), "280");
    EXPECT_EQ(ini.GetString("Control Panel\\Mouse", "MouseThreshold2", "?"), "0");
    EXPECT_EQ(ini.GetString("Control Panel\\Desktop", "WheelScrollLines", "?"), "-1");
    EXPECT_EQ(ini.Keys("Control Panel\\Mouse").size(), 4u);
}

// Only two things are checked here: the apply returns normally, and the blocking file is left
// untouched.
TEST(LinuxDesktopStore, AnUnwritablePlaceIsSilent) {
    TempDir dir;
    // A file where the folder should be: nothing can be created below it.
    std::ofstream(dir.path() + "/Talvex") << "x";
    platform::LinuxDesktopMouse desktop(StoredFile(dir), GnomeHelper());
    service::ApplyDesktopSettings({4, 5, 1, 3, 0}, desktop);
    EXPECT_TRUE(fs::is_regular_file(dir.path() + "/Talvex"));
}

// GSettings values as the keyfile backend stored them on disk.
std::string GnomeKey(const char* key) {
    // Reads the file straight from disk rather than through GSettings, so the test sees what the
    // backend actually persisted. It returns "<missing>" when the file or the key is absent.
    GKeyFile* kf = g_key_file_new();
    std::string result = "<missing>";
    const std::string path = gPrivate.home + "/glib-2.0/settings/keyfile";
    if (g_key_file_load_from_file(kf, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
        // Values come back in GVariant text form, which is why strings appear quoted, as in
        // 'flat'.
        gchar* v = g_key_file_get_value(kf, "org/gnome/desktop/peripherals/mouse", key, nullptr);
        if (v != nullptr) {
            result = v;
            g_free(v);
        }
    }
    g_key_file_free(kf);
    return result;
}

bool GnomeSchemaInstalled() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) return false;
    // The TRUE flag also searches parent sources; without the schema, the GNOME test skips instead
    // of failing.
    GSettingsSchema* s = g_settings_schema_source_lookup(source, "org.gnome.desktop.peripherals.mouse", TRUE);
    if (s != nullptr) g_settings_schema_unref(s);
    return s != nullptr;
}

struct GnomeCase {
    const char* name;
    service::DesktopValues values;
    const char* doubleClick;
    const char* speed;
    const char* profile;
};

const GnomeCase kGnomeCases[] = {
    {"defaults_flat", {4, 5, 0, 3, 0}, "680", "0.0", "'flat'"},
    {"precise_fast", {10, 10, 1, 3, 0}, "200", "1.0", "'adaptive'"},
    {"slow", {1, 1, 0, 3, 0}, "920", "-0.80000000000000004", "'flat'"},
};

// All cases share one store folder. Each case's desktop is destroyed inside its own block before
// the keyfile is read back.
TEST(LinuxDesktopGnome, KeysReadBackFromTheSettingsBackend) {
    if (!GnomeSchemaInstalled()) GTEST_SKIP() << "GNOME mouse schema not installed";
    TempDir dir;
    for (const GnomeCase& c : kGnomeCases) {
        SCOPED_TRACE(c.name);
        {
            platform::LinuxDesktopMouse desktop(StoredFile(dir), GnomeHelper());
            service::ApplyDesktopSettings(c.values, desktop);
        }
        EXPECT_EQ(GnomeKey("double-click"), c.doubleClick);
        // Only the first four characters are compared, because a double such as -0.8 is stored in
        // its full form, "-0.80000000000000004".
        EXPECT_EQ(GnomeKey("speed").substr(0, 4), std::string(c.speed).substr(0, 4));
        EXPECT_EQ(GnomeKey("accel-profile"), c.profile);
    }
}

// GNOME's pointer speed (-1 to 1) reaches the helper as the shortest text of
// its value, with a point whatever the locale says; speeds outside the
// profile's range are held at its ends.
TEST(LinuxDesktopGnome, PointerSpeedIsTheShortestDecimalText) {
    struct Case {
        int speed;
        const char* text;
    };
    // Speeds map as (speed - 10) / 10, so 2 gives -0.8 and 15 gives 0.5. Values below 0 or above
    // 20, such as -4 and 31, are clamped to -1 and 1.
    const Case cases[] = {{0, "-1"},  {2, "-0.8"}, {9, "-0.1"}, {10, "0"},
                          {11, "0.1"}, {15, "0.5"}, {20, "1"},   {-4, "-1"}, {31, "1"}};
    TempDir dir;
    std::vector<std::string> args;
    // The third argument replaces running the helper with a callback that records its argument
    // list.
    platform::LinuxDesktopMouse desktop(StoredFile(dir), GnomeHelper(),
                                        [&](const std::vector<std::string>& a) { args = a; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        args.clear();
        desktop.SetPointerSpeed(c.speed);
        // The arguments are checked only after Commit, once the speed has been set.
        desktop.Commit();
        EXPECT_EQ(args, (std::vector<std::string>{GnomeHelper(), "speed", c.text}));
    }
}

// ---- X11 core pointer -------------------------------------------------------

// A private Xvfb on a free display number, ended with the test.
class PrivateX {
public:
    // With -displayfd, Xvfb writes the display number it picked to the given descriptor once it is
    // ready, followed by a newline.
    PrivateX() {
        int fds[2];
        // If the pipe fails, display_ stays empty and the test skips.
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        // The child closes the read end; if exec fails it exits with 127, which closes the write
        // end and gives the parent end-of-file.
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                     "320x200x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char buf[32] = {};
        std::size_t n = 0;
        // Reads until a newline, end-of-file or a full buffer. The last byte is always left as the
        // terminating zero.
        while (n < sizeof buf - 1) {
            const ssize_t r = ::read(fds[0], buf + n, sizeof buf - 1 - n);
            if (r <= 0) break;
            n += static_cast<std::size_t>(r);
            if (buf[n - 1] == '\n') break;
        }
        ::close(fds[0]);
        // Drops a trailing newline and adds the colon, so "1\n" becomes ":1". An empty read leaves
        // display_ empty.
        if (n > 0) display_ = ":" + std::string(buf, buf + n - (buf[n - 1] == '\n' ? 1 : 0));
    }
    // The server is stopped and reaped, so no Xvfb outlives the test.
    ~PrivateX() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// DISPLAY is set before the desktop is built and unset at the end, which restores the no-display
// state that gPrivate set up.
TEST(LinuxDesktopX11, PrecisionTurnsCorePointerAccelerationOnAndOff) {
    PrivateX x;
    if (x.display().empty()) GTEST_SKIP() << "Xvfb could not start";
    ::setenv("DISPLAY", x.display().c_str(), 1);
    TempDir dir;
    platform::LinuxDesktopMouse desktop(StoredFile(dir), GnomeHelper());
    // A second connection reads the server's core pointer state independently of the desktop under
    // test.
    Display* probe = XOpenDisplay(x.display().c_str());
    ASSERT_NE(probe, nullptr);
    int num = 0, den = 0, threshold = 0;

    service::ApplyDesktopSettings({4, 5, 0, 3, 0}, desktop);
    XGetPointerControl(probe, &num, &den, &threshold);
    // Numerator equal to denominator is an acceleration factor of 1, which means acceleration is
    // off.
    EXPECT_EQ(num, den);

    service::ApplyDesktopSettings({4, 5, 1, 3, 0}, desktop);
    XGetPointerControl(probe, &num, &den, &threshold);
    // A factor of 2 above a threshold of 6: the threshold matches the "6" that the precision case
    // stores as MouseThreshold1.
    EXPECT_EQ(num, 2 * den);
    EXPECT_EQ(threshold, 6);

    XCloseDisplay(probe);
    ::unsetenv("DISPLAY");
}

}  // namespace
