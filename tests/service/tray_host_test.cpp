// The running hid with a real notification area around it: Debian's
// StatusNotifierWatcher and its standalone GTK tray, each started after the
// service as at log-in, on a private session bus and a private X display.
// Entries are chosen with the pointer in the tray's own menu, so the calls
// are the ones a desktop makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <tuple>

#include "tests/service/desktop_session.h"

// Last: Xlib's macros (None, Status ...) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace hid_harness;
using namespace std::chrono_literals;

const std::string kWatcher = "/usr/bin/status-notifier-watcher";
const std::string kTray = "/usr/bin/gtk-sni-tray-standalone";
const std::string kMenuDumper = "/usr/libexec/dbusmenu-dumper";
const std::string kXdotool = "/usr/bin/xdotool";
const std::string kXvfb = "/usr/bin/Xvfb";
const std::string kGdbus = "/usr/bin/gdbus";

constexpr int kBarHeight = 30;

// The tray's bar along the top of the screen, and the rest of the screen
// where its menus open.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

class RealTrayHost : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing;
        for (const std::string& program : {kWatcher, kTray, kMenuDumper, kXdotool, kXvfb, kGdbus})
            if (::access(program.c_str(), X_OK) != 0) missing += " " + program;
        if (!missing.empty())
            GTEST_SKIP() << "notification host programs missing:" << missing
                         << " (packages haskell-status-notifier-item-utils, haskell-gtk-sni-tray-utils, "
                            "libdbusmenu-tools, xvfb, xdotool, libglib2.0-bin)";
        ASSERT_TRUE(fixture.MouseReady());
        bus = std::make_unique<PrivateBus>(fixture.Root());
        ASSERT_FALSE(bus->address().empty());
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
        std::ofstream(fixture.ProgramFolder() + "Lan/skin_En.ini")
            << "[TRAY_STRING]\n1=Open Fennimo\n2=Hide_icon\n";
        SettingsRecord s = DefaultSettingsRecord();
        ValidateSettings(s);
        s.languageId = 1;
        s.trayIcon = 1;
        ASSERT_TRUE(WriteSettings(s, fixture.SettingsFile()));
        // The icon's pictures without its themed files: a host finds the
        // picture only in the pixels that the item sends.
        const std::string icons = fixture.ProgramFolder() + "icons/";
        std::filesystem::create_directories(icons);
        for (int size : {22, 32, 48}) {
            const std::string name = "hid-" + std::to_string(size) + ".argb32";
            std::filesystem::copy_file(std::string(FENNIMO_PROGRAM_DIR) + "icons/" + name, icons + name);
        }
        iconColours = ColoursOf(ReadFile(icons + "hid-32.argb32"));
        ASSERT_GT(iconColours.size(), 2u);
    }
    void TearDown() override {
        tray.reset();
        if (display) XCloseDisplay(display);
        xserver.reset();
    }

    // ---- The bus -----------------------------------------------------------------

    hid_test::CommandResult Gdbus(std::vector<std::string> args) {
        args.insert(args.begin(), {kGdbus, "call", "--address", bus->address()});
        return RunCommand(args);
    }
    bool WatcherOnBus() {
        return Gdbus({"--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
                      "org.freedesktop.DBus.NameHasOwner", "org.kde.StatusNotifierWatcher"})
                   .output == "(true,)\n";
    }
    // The items that the watcher lists.
    std::vector<std::string> RegisteredItems() {
        const std::string out =
            Gdbus({"--dest", "org.kde.StatusNotifierWatcher", "--object-path", "/StatusNotifierWatcher", "--method",
                   "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
                   "RegisteredStatusNotifierItems"})
                .output;
        // gdbus prints the list as (<['name', ...]>,): the quoted words.
        std::vector<std::string> items;
        for (std::size_t open = out.find('\''); open != std::string::npos;) {
            const std::size_t close = out.find('\'', open + 1);
            if (close == std::string::npos) break;
            items.push_back(out.substr(open + 1, close - open - 1));
            open = out.find('\'', close + 1);
        }
        return items;
    }
    // The service's item among them ("" when it is not registered).
    std::string OurItem() {
        const std::string prefix = "org.kde.StatusNotifierItem-" + std::to_string(fixture.hid()->pid()) + "-";
        for (const std::string& item : RegisteredItems())
            if (item.rfind(prefix, 0) == 0) return item;
        return {};
    }
    std::unique_ptr<Process> StartWatcher() {
        auto watcher = std::make_unique<Process>(std::vector<std::string>{kWatcher});
        EXPECT_TRUE(WaitFor([&] { return WatcherOnBus(); }));
        return watcher;
    }

    // ---- The tray on its own display -----------------------------------------------

    void StartTray() {
        xserver = std::make_unique<XServer>("640x480x24");
        ASSERT_FALSE(xserver->Display().empty());
        display = XOpenDisplay(xserver->Display().c_str());
        ASSERT_NE(display, nullptr);
        // Only the tray and the pointer tool see the display, and no icon
        // theme: the tray has nothing to look "input-mouse" up in.
        ::setenv("DISPLAY", xserver->Display().c_str(), 1);
        // GTK still needs the MIME database for its own pictures.
        const std::string data = fixture.Root() + "/data-without-icons";
        std::filesystem::create_directories(data);
        std::filesystem::create_directory_symlink("/usr/share/mime", data + "/mime");
        ::setenv("XDG_DATA_DIRS", data.c_str(), 1);
        ::setenv("NO_AT_BRIDGE", "1", 1);
        ::setenv("GDK_BACKEND", "x11", 1);
        tray = std::make_unique<Process>(std::vector<std::string>{
            kTray, "--top", "--beginning", "--size", std::to_string(kBarHeight)});
    }

    // Every colour of the picture's opaque, not dark pixels, in steps of 16.
    static std::set<std::tuple<int, int, int>> ColoursOf(const std::string& argb) {
        std::set<std::tuple<int, int, int>> colours;
        for (std::size_t i = 0; i + 3 < argb.size(); i += 4) {
            const auto a = static_cast<unsigned char>(argb[i]), r = static_cast<unsigned char>(argb[i + 1]),
                       g = static_cast<unsigned char>(argb[i + 2]), b = static_cast<unsigned char>(argb[i + 3]);
            if (a == 255 && std::max({r, g, b}) > 96) colours.insert({r / 16, g / 16, b / 16});
        }
        return colours;
    }

    // Pixels of the tray's first icon cell whose colour is one of the
    // icon's own: the tray draws our picture.
    int IconPixelsOnScreen() {
        XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, 2 * kBarHeight, kBarHeight, AllPlanes,
                                  ZPixmap);
        if (!image) return 0;
        int count = 0;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                const int r = int((p >> 16) & 0xFF) / 16, g = int((p >> 8) & 0xFF) / 16, b = int(p & 0xFF) / 16;
                bool near = false;
                for (int dr = -1; dr <= 1 && !near; ++dr)
                    for (int dg = -1; dg <= 1 && !near; ++dg)
                        for (int db = -1; db <= 1 && !near; ++db)
                            near = iconColours.count({r + dr, g + dg, b + db}) > 0;
                if (near) ++count;
            }
        XDestroyImage(image);
        return count;
    }
    bool IconShown() { return IconPixelsOnScreen() >= 20; }

    // The open pop-up menu below the bar, if any.
    std::optional<Rect> OpenMenuWindow() {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        std::optional<Rect> found;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(display, children[i], &a)) continue;
            if (a.map_state == IsViewable && a.override_redirect && a.y >= kBarHeight - 5 && a.height >= 40 &&
                a.width >= 40)
                found = Rect{a.x, a.y, a.width, a.height};
        }
        if (children) XFree(children);
        return found;
    }

    // Opens the icon's menu with the right button and clicks entry `index`
    // of `count`, as a user does. A tray that has not read the menu yet
    // (it does so after showing the icon) opens an empty one; like a user,
    // close it and try again.
    bool ChooseEntry(int index, int count) {
        std::optional<Rect> menu;
        for (int attempt = 0; attempt < 5 && !menu; ++attempt) {
            RunCommand({kXdotool, "mousemove", std::to_string(kBarHeight / 2), std::to_string(kBarHeight / 2),
                        "click", "3"});
            if (WaitFor([&] { return (menu = OpenMenuWindow()).has_value(); }, 3s)) break;
            RunCommand({kXdotool, "key", "Escape"});
            std::this_thread::sleep_for(500ms);
        }
        if (!menu) return false;
        const int x = menu->x + menu->width / 2;
        const int y = menu->y + menu->height * (2 * index + 1) / (2 * count);
        RunCommand({kXdotool, "mousemove", std::to_string(x), std::to_string(y)});
        std::this_thread::sleep_for(150ms);  // the entry lights up before the click, as under a hand
        RunCommand({kXdotool, "click", "1"});
        return WaitFor([&] { return !OpenMenuWindow().has_value(); }, 10s);
    }

    int GamingStarts() const { return fixture.GamingStarts(); }

    HidFixture fixture;
    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<XServer> xserver;
    Display* display = nullptr;
    std::unique_ptr<Process> tray;
    std::set<std::tuple<int, int, int>> iconColours;
};

TEST_F(RealTrayHost, ATrayStartedAfterTheServiceShowsTheIconAndRunsBothEntries) {
    Process& hid = fixture.StartHid(true);
    ASSERT_TRUE(fixture.WaitDevice(1));
    // No Gaming window at start: the service opened Gaming once.
    ASSERT_TRUE(WaitFor([&] { return GamingStarts() == 1; }));
    EXPECT_TRUE(WaitFor([&] { return hid.Output().find("no StatusNotifierWatcher") != std::string::npos; }))
        << hid.Output();

    auto watcher = StartWatcher();
    ASSERT_TRUE(WaitFor([&] { return !OurItem().empty(); })) << hid.Output();
    const std::string item = OurItem();

    // The menu as libdbusmenu's client reads it.
    const std::string layout = RunCommand({kMenuDumper, "-d", item, "-o", "/MenuBar"}).output;
    const auto open = layout.find("\"id\": 6001"), hide = layout.find("\"id\": 6002");
    EXPECT_NE(open, std::string::npos) << layout;
    EXPECT_NE(hide, std::string::npos) << layout;
    EXPECT_LT(open, hide) << layout;
    EXPECT_NE(layout.find("Open Fennimo"), std::string::npos) << layout;

    StartTray();
    ASSERT_TRUE(WaitFor([&] { return IconShown(); }, 20s)) << "icon pixels: " << IconPixelsOnScreen();

    // First entry: Gaming is closed, so it starts.
    ASSERT_TRUE(ChooseEntry(0, 2));
    EXPECT_TRUE(WaitFor([&] { return GamingStarts() == 2; })) << hid.Output();

    // Second entry: the icon goes, from the watcher and from the tray; the
    // settings stay as they were (the flag still asks for the icon).
    const std::string settings = ReadFile(fixture.SettingsFile());
    ASSERT_TRUE(ChooseEntry(1, 2));
    EXPECT_TRUE(WaitFor([&] { return OurItem().empty(); })) << hid.Output();
    EXPECT_TRUE(WaitFor([&] { return !IconShown(); }));
    EXPECT_EQ(ReadFile(fixture.SettingsFile()), settings);
    EXPECT_TRUE(hid.Running());
    EXPECT_EQ(GamingStarts(), 2);

    // An apply with the flag set brings it back to the tray.
    EXPECT_EQ(fixture.Send(1279).output, "1\n");
    EXPECT_TRUE(WaitFor([&] { return !OurItem().empty(); }));
    EXPECT_TRUE(WaitFor([&] { return IconShown(); }, 20s));
}

TEST_F(RealTrayHost, TheIconReturnsWhenTheWatcherRestarts) {
    Process& hid = fixture.StartHid(true);
    ASSERT_TRUE(fixture.WaitDevice(1));
    auto watcher = StartWatcher();
    ASSERT_TRUE(WaitFor([&] { return !OurItem().empty(); })) << hid.Output();

    for (int restart = 1; restart <= 2; ++restart) {
        SCOPED_TRACE(restart);
        watcher->Stop(SIGTERM);
        ASSERT_TRUE(WaitFor([&] { return !WatcherOnBus(); }));
        EXPECT_TRUE(WaitFor([&] { return hid.Output().find("StatusNotifierWatcher left") != std::string::npos; }));
        watcher = StartWatcher();
        EXPECT_TRUE(WaitFor([&] { return !OurItem().empty(); })) << hid.Output();
    }
    EXPECT_TRUE(hid.Running());
}

}  // namespace
