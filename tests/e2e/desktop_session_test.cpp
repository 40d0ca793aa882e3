// The real Gaming in desktop sessions.
//
// Under a Wayland compositor (weston, drawing into a private X server, which
// gives it a pointer and a keyboard that xdotool drives; what it shows is
// read back from that server): the drop-down menus open under their buttons,
// a second click on the button closes its menu, Escape closes only the menu,
// a click on another control closes the menu and acts,
// the shaped menu and the window keep their rounded corners, and the window
// keeps the skin's size and names its desktop entry.
//
// On a 1366x768 screen under weston, and under openbox and xfwm4 (with and
// without its compositor): the function menus and their submenus stay on
// the screen. With XWayland beside weston, the macro editor records what is
// typed into it although its hook could read only XWayland.
//
// Under an X11 window manager: a second start brings the minimised window
// back to the front, the pointer alone (real X input, no button held) frames
// the level colour under it, closing the colour dialog that a press opened
// leaves the window where it was, a quick click only clicks while a held
// press drags the window until its release, and a disabled slider looks
// disabled and takes no drag.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLibraryInfo>
#include <QRect>
#include <QString>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "macro/key_names.h"
#include "store/macro_files.h"
#include "store/settings.h"
#include "tests/e2e/session_harness.h"
#include "tests/service/hid_harness.h"

// Rectangles in failure messages.
void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
}

namespace {

namespace fs = std::filesystem;
using hid_harness::Process;
using hid_harness::WaitFor;
using hid_test::RunCommand;
using session_test::Changed;
using session_test::DefaultLayoutItem;
using session_test::Near;
using session_test::Program;
using session_test::UserFolders;
using session_test::XServer;

// The full path of a program on the PATH; empty when there is none.
std::string Which(const std::string& name) {
    std::string out = RunCommand({"/bin/sh", "-c", "command -v " + name}).output;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// What the compositor shows around the window (its background colour).
constexpr QRgb kBackdrop = qRgb(0x3a, 0x6e, 0xa5);
// Where the pointer rests between clicks: on the backdrop, far from the
// window and its menus; the compositor draws it there.
constexpr int kRestX = 4;
constexpr int kRestY = 4;
constexpr QRect kPointerArea(0, 0, 64, 64);

// Everything of `shot` that is not the backdrop, as one rectangle.
QRect Shown(const QImage& shot) {
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != kBackdrop && !kPointerArea.contains(x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

QSize PictureSize(const std::string& name) {
    return QImageReader(QString::fromStdString(Program("skins/" + name))).size();
}

QRect Rect(const skin::LayoutItem& item) {
    return QRect(item.rect.left, item.rect.top, item.rect.right - item.rect.left, item.rect.bottom - item.rect.top);
}

std::string Xdotool() { return Which("xdotool"); }

void PointerTo(int x, int y) {
    RunCommand({Xdotool(), "mousemove", "--sync", std::to_string(x), std::to_string(y)});
}

void ClickAt(const QPoint& p) {
    PointerTo(p.x(), p.y());
    RunCommand({Xdotool(), "click", "1"});
    PointerTo(kRestX, kRestY);
}

// Saves `shot` as `name`.png in $FENNIMO_SCREENSHOT_DIR, when that is set,
// for a person to look at.
void KeepScreenshot(const QImage& shot, const std::string& name) {
    const char* folder = std::getenv("FENNIMO_SCREENSHOT_DIR");
    if (folder && *folder && !shot.isNull()) shot.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

// What differs between two screenshots inside `within` (everywhere when it
// is empty) and outside `exclude` and the pointer's resting place, as one
// rectangle.
QRect ChangedOutside(const QImage& now, const QImage& before, const QRect& exclude, const QRect& within = QRect()) {
    QRect box;
    if (now.size() != before.size()) return box;
    const QRect area = within.isEmpty() ? now.rect() : within & now.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!exclude.contains(x, y) && !kPointerArea.contains(x, y) && !Near(now.pixel(x, y), before.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Waits until the screen shows something new inside `within` and outside
// `exclude` and then stays the same; that part, and the screenshot in `last`.
QRect WaitForNewPart(const std::function<QImage()>& shot, const QImage& before, const QRect& exclude, QImage* last,
                     const QRect& within = QRect()) {
    QImage previous;
    QRect part;
    WaitFor([&] {
        const QImage now = shot();
        if (now.isNull()) return false;
        part = ChangedOutside(now, before, exclude, within);
        const bool settled = !part.isEmpty() && now == previous;
        previous = now;
        return settled;
    }, std::chrono::seconds(10));
    *last = previous;
    return part;
}

// A spot of the window where nothing takes a click (beside the logo).
constexpr QPoint kFreeSpot(345, 36);

constexpr int kFunctionRowHeight = 24;
constexpr int kFunctionEntries = 12;
// The ninth entry, "Shortcuts", opens a submenu of eleven; its last two
// are the fire key and the Windows key.
constexpr int kShortcutsEntry = 8;
constexpr int kShortcutsEntries = 11;

// The function menu of row `row` of the buttons page, opened with a click
// on its button, and the Shortcuts submenu, opened by pointing at that
// entry, show whole on the screen. `window`: where the main window's
// top-left corner is on the screen.
void ExpectFunctionMenuOnScreen(const std::function<QImage()>& shot, const QPoint& window, const QSize& screen, int row,
                                const std::string& name) {
    SCOPED_TRACE("the function menu of button " + std::to_string(row));
    const QRect all(QPoint(0, 0), screen);
    const QRect button = Rect(DefaultLayoutItem("MOUSE", std::to_string(row).c_str())).translated(window);
    const QImage before = shot();
    ASSERT_FALSE(before.isNull());
    ClickAt(button.center());
    // The menu opens under or over its button, as wide.
    QImage open;
    const QRect menu = WaitForNewPart(shot, before, button, &open, QRect(button.left(), 0, button.width(), screen.height()));
    KeepScreenshot(open, name + "-menu");
    EXPECT_TRUE(all.contains(menu)) << "the menu shows at " << menu.x() << "," << menu.y() << " " << menu.width() << "x" << menu.height();
    EXPECT_GE(menu.height(), kFunctionEntries * kFunctionRowHeight - 2)
        << "the menu shows at " << menu.x() << "," << menu.y() << " " << menu.width() << "x" << menu.height();

    // Along the entry, as a hand moves.
    const int entryY = menu.top() + kShortcutsEntry * kFunctionRowHeight + kFunctionRowHeight / 2;
    for (int x : {20, 30, 40}) PointerTo(menu.left() + x, entryY);
    // The submenu opens beside the menu.
    QImage withSubmenu;
    const QRect submenu =
        WaitForNewPart(shot, open, menu, &withSubmenu, QRect(menu.right() + 1, 0, screen.width(), screen.height()));
    KeepScreenshot(withSubmenu, name + "-submenu");
    EXPECT_TRUE(all.contains(submenu))
        << "the submenu shows at " << submenu.x() << "," << submenu.y() << " " << submenu.width() << "x" << submenu.height();
    EXPECT_GE(submenu.height(), kShortcutsEntries * kFunctionRowHeight - 2)
        << "the submenu shows at " << submenu.x() << "," << submenu.y() << " " << submenu.width() << "x" << submenu.height();

    // A click on the button closes both (the button is a toggle), and opens
    // nothing again: the screen is as before the menu opened. On its way back
    // the pointer crosses a free spot of the window, which takes the page's
    // mark off the button's row (under weston the window may not hear that
    // the pointer left it after a popup closed).
    ClickAt(button.center());
    PointerTo(window.x() + kFreeSpot.x(), window.y() + kFreeSpot.y());
    PointerTo(kRestX, kRestY);
    QImage last;
    EXPECT_TRUE(WaitFor([&] {
        const QImage now = shot();
        const bool settled = !now.isNull() && now == last && ChangedOutside(now, before, button).isEmpty();
        last = now;
        return settled;
    }, std::chrono::seconds(10))) << "the menus did not close; still changed: "
                                  << ::testing::PrintToString(ChangedOutside(last, before, button));
    KeepScreenshot(last, name + "-closed");
}

class WaylandSession : public ::testing::Test {
protected:
    // What a derived fixture may change before SetUp: the screen's size,
    // and XWayland for X clients (Gaming's hook connects to it).
    explicit WaylandSession(QSize screen = QSize(1920, 1080), bool xwayland = false)
        : screen_(screen), xwayland_(xwayland), x_(std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "x24") {}

    void SetUp() override {
        const std::string weston = Which("weston");
        if (weston.empty()) GTEST_SKIP() << "weston is not installed";
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (Which(tool).empty()) GTEST_SKIP() << tool << " is not installed";
        const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqwayland-generic.so";
        if (!QFileInfo::exists(plugin)) GTEST_SKIP() << "Qt's Wayland platform (qt6-wayland) is not installed";

        ASSERT_FALSE(folders_.Root().empty());
        ASSERT_FALSE(x_.Display().empty());
        platform::SetProgramFolderForTesting(FENNIMO_PROGRAM_DIR);
        ::setenv("DISPLAY", x_.Display().c_str(), 1);
        const std::string config = folders_.Root() + "/weston.ini";
        std::ofstream(config) << "[core]\nidle-time=0\n[shell]\nbackground-color=0xff3a6ea5\n";
        socket_ = "fennimo-wayland-" + std::to_string(::getpid());
        std::vector<std::string> westonCommand{
            "/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", weston, "--backend=x11-backend.so", "--use-pixman",
            "--socket=" + socket_, "--width=" + std::to_string(screen_.width()), "--height=" + std::to_string(screen_.height()),
            "--shell=kiosk-shell.so", "--config=" + config};
        if (xwayland_) {
            if (Which("Xwayland").empty()) GTEST_SKIP() << "Xwayland is not installed";
            westonCommand.push_back("--xwayland");
        }
        weston_ = std::make_unique<Process>(westonCommand);
        ASSERT_TRUE(WaitFor([&] { return fs::exists(folders_.Runtime() + "/" + socket_); })) << weston_->Output();
        std::vector<std::string> gamingDisplay{"-u", "DISPLAY"};  // Wayland only: no X display to fall back on
        if (xwayland_) {
            // Weston starts XWayland for the first X client of the display it names.
            constexpr std::string_view kListening = "xserver listening on display ";
            ASSERT_TRUE(WaitFor([&] { return weston_->Output().find(kListening) != std::string::npos; }))
                << weston_->Output();
            const std::string out = weston_->Output();
            const std::size_t at = out.find(kListening) + kListening.size();
            xwaylandDisplay_ = out.substr(at, out.find_first_of("\r\n", at) - at);
            gamingDisplay = {"DISPLAY=" + xwaylandDisplay_};
        }
        PointerTo(kRestX, kRestY);

        // Stands in for the service, so that Gaming does not start it.
        service_ = std::make_unique<Process>(std::vector<std::string>{Program("winmsg"), "listen", "Talvex_Fennimo_Hid"});
        ASSERT_TRUE(WaitFor([] { return RunCommand({Program("winmsg"), "find", "Talvex_Fennimo_Hid"}).status == 0; }));

        std::vector<std::string> gaming{"/usr/bin/env"};
        gaming.insert(gaming.end(), gamingDisplay.begin(), gamingDisplay.end());
        // The macro editor's hook never reads the machine's own input devices.
        fs::create_directories(folders_.Root() + "/no-input-devices");
        for (const std::string& v : std::vector<std::string>{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=" + socket_, "WAYLAND_DEBUG=client",
                                     "FENNIMO_DEBUG=1", "FENNIMO_INPUT_DEVICES=" + folders_.Root() + "/no-input-devices",
                                     "/bin/sh", "-c", "exec \"$0\" 2>&1", Program("Gaming")})
            gaming.push_back(v);
        gaming_ = std::make_unique<Process>(gaming);
        ASSERT_TRUE(WaitFor([&] { return gaming_->Output().find("painted\n") != std::string::npos; }))
            << gaming_->Output().substr(0, 4000);

        skinSize_ = PictureSize(skin::ReadLayoutValue(skin::LayoutFilePath(2), "MOUSESCREEN", "Main"));
        ASSERT_FALSE(skinSize_.isEmpty());
        // The compositor has shown the whole window once it stops changing.
        QImage last;
        ASSERT_TRUE(WaitFor([&] {
            const QImage shot = Screenshot();
            const bool settled = !shot.isNull() && shot == last && Shown(shot).size() == skinSize_;
            last = shot;
            return settled;
        })) << "the window shows at " << Shown(last).x() << "," << Shown(last).y() << " " << Shown(last).width() << "x"
            << Shown(last).height();
        window_ = QRect(Shown(last).topLeft(), skinSize_);
    }
    void TearDown() override {
        gaming_.reset();
        service_.reset();
        weston_.reset();
    }

    QImage Screenshot() const {
        const std::string path = folders_.Root() + "/screen.png";
        std::error_code ec;
        fs::remove(path, ec);
        if (RunCommand({Which("import"), "-window", "root", path}).status != 0) return {};
        return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    }

    // Waits until the part of the window below `top` differs from `before`
    // exactly in `expected` (nothing, when `expected` is empty); the last
    // difference seen.
    QRect WaitForChange(const QImage& before, int top, const QRect& expected) const {
        const QRect area = QRect(window_.left(), window_.top() + top, window_.width(), window_.height() - top);
        QRect changed;
        WaitFor([&] {
            const QImage now = Screenshot();
            if (now.isNull()) return false;
            changed = Changed(now, before, area);
            return changed == expected;
        }, std::chrono::seconds(10));
        return changed;
    }

    QSize screen_;
    bool xwayland_;
    UserFolders folders_;
    XServer x_;
    std::string socket_;
    std::string xwaylandDisplay_;
    std::unique_ptr<Process> weston_;
    std::unique_ptr<Process> service_;
    std::unique_ptr<Process> gaming_;
    QSize skinSize_;
    QRect window_;
};

TEST_F(WaylandSession, WindowKeepsItsShapeItsSizeAndNamesItsDesktopEntry) {
    // The compositor shows the window at the skin's size (a fixed size: it
    // cannot stretch it) with its corners cut away: the backdrop shows
    // exactly where the mask is white.
    QImage mask(QString::fromStdString(Program("skins/" + skin::ReadLayoutValue(skin::LayoutFilePath(2), "MOUSESCREEN", "Mask"))));
    ASSERT_EQ(mask.size(), skinSize_);
    mask = mask.convertToFormat(QImage::Format_RGB32);
    const QImage shot = Screenshot();
    int cut = 0;
    for (const QPoint corner : {QPoint(0, 0), QPoint(skinSize_.width() - 16, 0), QPoint(0, skinSize_.height() - 16),
                                QPoint(skinSize_.width() - 16, skinSize_.height() - 16)}) {
        for (int y = corner.y(); y < corner.y() + 16; ++y) {
            for (int x = corner.x(); x < corner.x() + 16; ++x) {
                const bool away = mask.pixel(x, y) == qRgb(255, 255, 255);
                cut += away;
                ASSERT_EQ(shot.pixel(window_.x() + x, window_.y() + y) == kBackdrop, away) << x << "," << y;
            }
        }
    }
    EXPECT_GT(cut, 4 * 8);

    const std::string size = std::to_string(skinSize_.width()) + ", " + std::to_string(skinSize_.height());
    const std::string log = gaming_->Output();
    EXPECT_NE(log.find("set_min_size(" + size + ")"), std::string::npos);
    EXPECT_NE(log.find("set_max_size(" + size + ")"), std::string::npos);
    // The app id is the name of the desktop entry the build installs.
    EXPECT_NE(log.find("set_app_id(\"talvex-fennimo\")"), std::string::npos);
    EXPECT_TRUE(fs::exists(std::string(FENNIMO_BINARY_DIR) + "/data/linux/talvex-fennimo.desktop"));
}

TEST_F(WaylandSession, MenusOpenUnderTheirButtonsAndCloseAsBefore) {
    SettingsRecord settings = DefaultSettingsRecord();
    ReadSettings(folders_.SettingsFile(), settings);
    ValidateSettings(settings);
    struct Case {
        const char* key;
        int left;  // the menu's left edge from the button's right edge; 0: under its left edge
        const char* picture;
        int rows;
        bool shaped;
    };
    const Case cases[] = {
        {"5", 0, "Menu/Profile_menu_normal.jpg", settings.profileCount, false},
        {"6", -83, "Menu/Profile_Edit_menu_normal.jpg", 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("MAIN ") + c.key);
        const QRect button = Rect(DefaultLayoutItem("MAIN", c.key)).translated(window_.topLeft());
        const QSize picture = PictureSize(c.picture);
        ASSERT_FALSE(picture.isEmpty());
        const QRect menu(c.left == 0 ? button.left() : button.left() + button.width() + c.left,
                         button.top() + button.height(), picture.width(), c.rows * 25);
        const int below = button.bottom() + 1 - window_.top();
        const QImage before = Screenshot();

        ClickAt(button.center());
        EXPECT_EQ(WaitForChange(before, below, menu), menu);
        const QImage open = Screenshot();
        if (c.shaped) {
            // The cut corners show the window below the menu.
            EXPECT_EQ(open.pixel(menu.topLeft()), before.pixel(menu.topLeft()));
            EXPECT_EQ(open.pixel(menu.bottomRight()), before.pixel(menu.bottomRight()));
        }

        // The button is a toggle: the click that closes the menu does not
        // open it again; the next one does.
        ClickAt(button.center());
        EXPECT_EQ(WaitForChange(before, below, QRect()), QRect());
        ClickAt(button.center());
        EXPECT_EQ(WaitForChange(before, below, menu), menu);

        // Escape closes the menu, and only the menu.
        RunCommand({Xdotool(), "key", "Escape"});
        EXPECT_EQ(WaitForChange(before, below, QRect()), QRect());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(gaming_->Running());
        EXPECT_EQ(Shown(Screenshot()), Shown(before));
    }

    // A click on another control while a menu is open closes the menu and
    // acts: the performance tab shows its page, where the profile menu
    // button is hidden.
    const QRect profileButton = Rect(DefaultLayoutItem("MAIN", "5")).translated(window_.topLeft());
    const QImage buttonsPage = Screenshot();
    ClickAt(profileButton.center());
    ClickAt(Rect(DefaultLayoutItem("MAIN", "8")).translated(window_.topLeft()).center());
    EXPECT_TRUE(WaitFor([&] {
        const QImage now = Screenshot();
        return !now.isNull() && !Changed(now, buttonsPage, profileButton).isEmpty();
    }, std::chrono::seconds(10))) << "the tab did not show its page";
}

// A laptop's screen, where the window is nearly as high as the screen.
class WaylandSmallScreen : public WaylandSession {
protected:
    WaylandSmallScreen() : WaylandSession(QSize(1366, 768)) {}
};

TEST_F(WaylandSmallScreen, FunctionMenusAndTheirSubmenusStayOnTheScreen) {
    // Button 5's menu fits under it; button 6's does not and opens above.
    // The second opens right after the first closed.
    for (int row : {5, 6})
        ExpectFunctionMenuOnScreen([&] { return Screenshot(); }, window_.topLeft(), screen_, row,
                                   "weston-button" + std::to_string(row));
}

// XWayland beside the compositor, as GNOME and KDE run it: Gaming is a
// Wayland client, and the macro editor's hook could read only XWayland.
class WaylandWithXWayland : public WaylandSession {
protected:
    WaylandWithXWayland() : WaylandSession(QSize(1920, 1080), true) {}
};

TEST_F(WaylandWithXWayland, TheMacroEditorRecordsWhatIsTypedIntoIt) {
    const auto shot = [&] { return Screenshot(); };
    const auto at = [&](const char* section, const char* key) {
        return Rect(DefaultLayoutItem(section, key)).translated(window_.topLeft()).center();
    };
    // The macro list's New button opens the editor over the main window.
    ClickAt(at("MAIN", "7"));
    QImage before = Screenshot();
    ClickAt(at("ADVANCE", "3"));
    QImage shown;
    const QRect editor = WaitForNewPart(shot, before, QRect(), &shown);
    ASSERT_FALSE(editor.isEmpty()) << "the macro editor did not open\n" << gaming_->Output().substr(0, 4000);
    ASSERT_TRUE(window_.contains(editor)) << editor.x() << "," << editor.y() << " " << editor.width() << "x" << editor.height();
    // Its hook would read XWayland, which sees nothing typed into the
    // editor: the editor takes its own keys, and says so.
    EXPECT_NE(gaming_->Output().find("input hook: capturing key and button events from the X display " + xwaylandDisplay_),
              std::string::npos)
        << gaming_->Output().substr(0, 4000);
    EXPECT_NE(gaming_->Output().find("the macro editor records the keys and mouse buttons pressed in its own window"),
              std::string::npos);

    // Record a, b and c, typed through the compositor into the editor.
    before = shown;
    ClickAt(at("MACRO_EDIT_POS", "5"));
    const QRect list = Rect(DefaultLayoutItem("MACRO_EDIT_POS", "22")).translated(window_.topLeft());
    QImage recording;
    WaitForNewPart(shot, before, QRect(), &recording);
    RunCommand({Xdotool(), "key", "--delay", "120", "a", "b", "c"});
    // The list shows the last of the eleven entries (three strokes and the
    // delays between them) before the recording stops.
    ASSERT_TRUE(WaitFor([&] {
        const QImage now = Screenshot();
        return !now.isNull() && !Changed(now, recording, list).isEmpty() && Changed(now, recording, list).height() > 200;
    }, std::chrono::seconds(10))) << "the keys did not reach the list\n" << gaming_->Output().substr(0, 4000);
    ClickAt(at("MACRO_EDIT_POS", "5"));

    // Named and saved.
    ClickAt(at("MACRO_EDIT_POS", "19"));
    RunCommand({Xdotool(), "key", "ctrl+a"});
    RunCommand({Xdotool(), "type", "--delay", "60", "Typed"});
    ClickAt(at("MACRO_EDIT_POS", "3"));
    const std::string file = folders_.Root() + "/config/Talvex/Fennimo/MacroSetting";
    int section = -1;
    ASSERT_TRUE(WaitFor([&] {
        for (const ProfileListEntry& e : ReadProfileList(file, ProfileKind::Macro))
            if (e.name == u"Typed") section = e.section;
        return section >= 0;
    })) << gaming_->Output().substr(0, 4000);
    const MacroBody body = ReadMacroProfile(file, section).body;
    std::string got;
    for (int i = 0; i < MacroEventCount(body); ++i) {
        const MacroEvent& e = body.events[static_cast<std::size_t>(i)];
        got += e.code == kMacroCodeDelay ? std::string("delay ") : std::string(macro::EventCodeName(e.code)) + (e.value ? "+ " : "- ");
    }
    EXPECT_EQ(got, "A+ delay A- delay B+ delay B- delay C+ delay C- ");
}

// ---- X11 ----------------------------------------------------------------------------

// An X11 desktop of its own: a private X server, a window manager, and a
// stand-in for the service's window, so Gaming starts without starting it.
class X11Desktop {
public:
    // `manager`: the window manager's command, its program looked up on the
    // PATH. Skips the test when a program is missing.
    void Start(const std::string& screen, std::vector<std::string> manager) {
        for (const std::string& tool : {std::string("Xvfb"), std::string("xdotool"), manager[0]})
            if (Which(tool).empty()) GTEST_SKIP() << tool << " is not installed";
        ASSERT_FALSE(folders_.Root().empty());
        // Without a reset when the last client leaves: a probe that connects
        // and leaves before the window manager is in would otherwise reset
        // the server under it.
        x_ = std::make_unique<XServer>(screen, std::vector<std::string>{"-noreset"});
        ASSERT_FALSE(x_->Display().empty());
        ::setenv("DISPLAY", x_->Display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        manager[0] = Which(manager[0]);
        std::vector<std::string> command{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1"};
        command.insert(command.end(), manager.begin(), manager.end());
        manager_ = std::make_unique<Process>(command);
        // The manager is in once it names the current desktop.
        ASSERT_TRUE(WaitFor([] { return RunCommand({Xdotool(), "get_desktop"}).status == 0; }))
            << manager[0] << " did not start\n" << manager_->Output();
        // The pointer rests off the window that opens next (the server puts
        // it in the middle of the screen, over the buttons page), so that
        // what a test points at is all that shows the pointer.
        PointerTo(kRestX, kRestY);
        service_ = std::make_unique<Process>(std::vector<std::string>{Program("winmsg"), "listen", "Talvex_Fennimo_Hid"});
        ASSERT_TRUE(WaitFor([] { return RunCommand({Program("winmsg"), "find", "Talvex_Fennimo_Hid"}).status == 0; }));
        ::setenv("FENNIMO_DEBUG", "1", 1);
    }

    // The id of Gaming's window, once it is shown.
    static std::string ShownWindow() {
        std::string window;
        WaitFor([&] {
            const auto id = RunCommand({Xdotool(), "search", "--onlyvisible", "--name", "^Talvex Fennimo$"});
            window = id.output.substr(0, id.output.find('\n'));
            return id.status == 0;
        });
        return window;
    }
    // Waits until the window manager, which may still be placing `window`,
    // leaves it where it is; its geometry as `xdotool getwindowgeometry
    // --shell` gives it.
    static std::string Placed(const std::string& window) {
        const auto position = [&] { return RunCommand({Xdotool(), "getwindowgeometry", "--shell", window}).output; };
        std::string before = position();
        WaitFor([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const std::string now = position();
            const bool settled = now == before;
            before = now;
            return settled;
        });
        return before;
    }

    // The whole screen as the X server holds it.
    QImage Screenshot() const {
        const std::string path = folders_.Root() + "/screen.png";
        std::error_code ec;
        fs::remove(path, ec);
        if (RunCommand({Which("import"), "-window", "root", path}).status != 0) return {};
        return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    }
    const UserFolders& Folders() const { return folders_; }

private:
    UserFolders folders_;
    std::unique_ptr<XServer> x_;
    std::unique_ptr<Process> manager_;
    std::unique_ptr<Process> service_;
};

// The id of the visible main window, once there is one; empty otherwise.
std::string WaitForMainWindow() {
    std::string window;
    WaitFor([&] {
        const auto id = RunCommand({Xdotool(), "search", "--onlyvisible", "--name", "^Talvex Fennimo$"});
        window = id.status == 0 ? id.output.substr(0, id.output.find('\n')) : std::string();
        return !window.empty();
    });
    return window;
}

// Where `window` is on the screen (its top-left corner); (-1, -1) when
// that cannot be told.
QPoint WindowPosition(const std::string& window) {
    const auto geometry = RunCommand({Xdotool(), "getwindowgeometry", "--shell", window});
    const auto value = [&](const std::string& key) {
        const auto at = geometry.output.find(key + "=");
        return at == std::string::npos ? -1 : std::atoi(geometry.output.c_str() + at + key.size() + 1);
    };
    return geometry.status == 0 ? QPoint(value("X"), value("Y")) : QPoint(-1, -1);
}

// Waits until the window manager stops placing `window`; its position.
QPoint SettledPosition(const std::string& window) {
    QPoint before = WindowPosition(window);
    WaitFor([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const QPoint now = WindowPosition(window);
        const bool settled = now == before;
        before = now;
        return settled;
    });
    return before;
}

class X11Session : public ::testing::Test, protected X11Desktop {
protected:
    void SetUp() override { Start("1920x1080x24", {"openbox", "--sm-disable"}); }
};

TEST_F(X11Session, SecondStartBringsTheMinimisedWindowBack) {
    Process first({"/bin/sh", "-c", "exec \"$0\" 2>&1", Program("Gaming")});
    ASSERT_TRUE(WaitFor([&] { return first.Output().find("painted\n") != std::string::npos; })) << first.Output();
    const auto visible = [] {
        return RunCommand({Xdotool(), "search", "--onlyvisible", "--name", "^Talvex Fennimo$"}).status == 0;
    };
    ASSERT_TRUE(WaitFor(visible));
    const auto id = RunCommand({Xdotool(), "search", "--onlyvisible", "--name", "^Talvex Fennimo$"});
    const std::string window = id.output.substr(0, id.output.find('\n'));

    // The window's own minimise button.
    const QPoint minimise = Rect(DefaultLayoutItem("MAIN", "3")).center();
    ASSERT_EQ(RunCommand({Xdotool(), "mousemove", "--sync", "--window", window, std::to_string(minimise.x()),
                          std::to_string(minimise.y())}).status, 0);
    ASSERT_EQ(RunCommand({Xdotool(), "click", "1"}).status, 0);
    ASSERT_TRUE(WaitFor([&] { return !visible(); })) << "the window did not minimise";

    Process second({"/bin/sh", "-c", "exec \"$0\" 2>&1", Program("Gaming")});
    const int status = second.Wait(std::chrono::seconds(15));
    ASSERT_NE(status, -1) << "the second start did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << second.Output();
    EXPECT_EQ(second.Output().find("painted\n"), std::string::npos) << "the second start made a window";
    EXPECT_TRUE(WaitFor(visible)) << "the first window did not come back";
    EXPECT_TRUE(first.Running());
}

TEST_F(X11Session, ThePointerAloneFramesTheLevelColourUnderIt) {
    if (Which("import").empty()) GTEST_SKIP() << "import (ImageMagick) is not installed";
    Process gaming({"/bin/sh", "-c", "exec \"$0\" 2>&1", Program("Gaming")});
    ASSERT_TRUE(WaitFor([&] { return gaming.Output().find("painted\n") != std::string::npos; })) << gaming.Output();
    const std::string window = ShownWindow();
    ASSERT_FALSE(window.empty());
    const std::string placed = Placed(window);
    const auto value = [&](const char* key) {
        const auto at = placed.find(std::string(key) + "=");
        return at == std::string::npos ? -1 : std::atoi(placed.c_str() + at + std::string(key).size() + 1);
    };
    const QPoint origin(value("X"), value("Y"));
    ASSERT_GE(origin.x(), 0) << placed;
    const auto moveTo = [&](const QPoint& p) {
        RunCommand({Xdotool(), "mousemove", "--sync", "--window", window, std::to_string(p.x()), std::to_string(p.y())});
    };
    moveTo(Rect(DefaultLayoutItem("MAIN", "8")).center());
    RunCommand({Xdotool(), "click", "1"});

    // Level 4's colour box and the frame one pixel outside it.
    const QRect box = Rect(DefaultLayoutItem("SENSITIVITY", "25"));
    const QRect frame = box.adjusted(-2, -2, 2, 2).translated(origin);
    PointerTo(kRestX, kRestY);
    QImage before;
    // The page is shown once the screen stops changing.
    ASSERT_TRUE(WaitFor([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const QImage now = Screenshot();
        const bool settled = !now.isNull() && now == before;
        before = now;
        return settled;
    }));

    // Plain moves, no button held: the frame comes with the pointer and
    // goes with it.
    moveTo(box.center());
    QRect framed;
    EXPECT_TRUE(WaitFor([&] {
        const QImage now = Screenshot();
        if (now.isNull()) return false;
        framed = Changed(now, before, frame);
        return !framed.isEmpty();
    }, std::chrono::seconds(5))) << "no hover frame";
    // Around the box, not the box itself.
    const QImage hovered = Screenshot();
    const QPoint centre = box.center() + origin;
    EXPECT_TRUE(Near(hovered.pixel(centre), before.pixel(centre)));
    EXPECT_FALSE(Near(hovered.pixel(frame.left() + 1, centre.y()), before.pixel(frame.left() + 1, centre.y())));

    // Straight off the window.
    PointerTo(kRestX, kRestY);
    EXPECT_TRUE(WaitFor([&] {
        const QImage now = Screenshot();
        return !now.isNull() && Changed(now, before, frame).isEmpty();
    }, std::chrono::seconds(5))) << "the frame stayed";
    EXPECT_TRUE(gaming.Running());
}

TEST_F(X11Session, ClosingTheColourDialogLeavesTheWindowInPlace) {
    Process gaming({"/bin/sh", "-c", "exec \"$0\" 2>&1", Program("Gaming")});
    ASSERT_TRUE(WaitFor([&] { return gaming.Output().find("painted\n") != std::string::npos; })) << gaming.Output();
    std::string window;
    ASSERT_TRUE(WaitFor([&] {
        const auto id = RunCommand({Xdotool(), "search", "--onlyvisible", "--name", "^Talvex Fennimo$"});
        window = id.output.substr(0, id.output.find('\n'));
        return id.status == 0;
    }));
    const auto position = [&] { return RunCommand({Xdotool(), "getwindowgeometry", window}).output; };
    const auto click = [&](const QPoint& p) {
        RunCommand({Xdotool(), "mousemove", "--sync", "--window", window, std::to_string(p.x()), std::to_string(p.y())});
        RunCommand({Xdotool(), "click", "1"});
    };
    const auto dialogShown = [] {
        return RunCommand({Xdotool(), "search", "--onlyvisible", "--name", "^Talvex_Infomation$"}).status == 0;
    };

    // A level's colour box opens the colour dialog from the window's press.
    click(Rect(DefaultLayoutItem("MAIN", "8")).center());
    // The window manager may still be placing the window: wait until it
    // stays where it is.
    std::string before = position();
    ASSERT_TRUE(WaitFor([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::string now = position();
        const bool settled = now == before;
        before = now;
        return settled;
    }));
    click(Rect(DefaultLayoutItem("SENSITIVITY", "21")).center());
    ASSERT_TRUE(WaitFor(dialogShown)) << "the colour dialog did not open";
    RunCommand({Xdotool(), "key", "Escape"});
    ASSERT_TRUE(WaitFor([&] { return !dialogShown(); })) << "the colour dialog did not close";

    // The pointer moves on without a button held: the window stays.
    PointerTo(kRestX + 200, kRestY + 150);
    PointerTo(kRestX + 20, kRestY + 10);
    EXPECT_FALSE(WaitFor([&] { return position() != before; }, std::chrono::seconds(1))) << position();
    EXPECT_TRUE(gaming.Running());
}

// ---- X11 window managers at 1366x768 --------------------------------------------------

struct Manager {
    const char* name;
    std::vector<std::string> command;
};
void PrintTo(const Manager& m, std::ostream* os) { *os << m.name; }

// Xfwm4 with and without its compositor, and openbox.
const Manager kManagers[] = {
    {"openbox", {"openbox", "--sm-disable"}},
    {"xfwm4", {"xfwm4", "--compositor=off", "--sm-client-disable"}},
    {"xfwm4_compositing", {"xfwm4", "--compositor=on", "--sm-client-disable"}},
};

class X11Managers : public ::testing::TestWithParam<Manager>, protected X11Desktop {
protected:
    void SetUp() override {
        Start("1366x768x24", GetParam().command);
        if (IsSkipped() || HasFatalFailure()) return;
        if (Which("import").empty()) GTEST_SKIP() << "ImageMagick's import is not installed";
        gaming_ = std::make_unique<Process>(std::vector<std::string>{"/bin/sh", "-c", "exec \"$0\" 2>&1", Program("Gaming")});
        ASSERT_TRUE(WaitFor([&] { return gaming_->Output().find("painted\n") != std::string::npos; }))
            << gaming_->Output();
        window_ = WaitForMainWindow();
        ASSERT_FALSE(window_.empty());
        at_ = SettledPosition(window_);
        ASSERT_GE(at_.x(), 0);
    }
    void TearDown() override { gaming_.reset(); }

    // Waits until the screen differs from `before` inside `area`.
    bool WaitForChange(const QImage& before, const QRect& area) const {
        return WaitFor([&] {
            const QImage now = Screenshot();
            return !now.isNull() && !Changed(now, before, area).isEmpty();
        }, std::chrono::seconds(10));
    }

    // A click on a control of the window where the window is now, and
    // waits until the control shows that it took it.
    void ClickControl(const QRect& control) {
        const QRect onScreen = control.translated(WindowPosition(window_));
        const QImage before = Screenshot();
        PointerTo(onScreen.center().x(), onScreen.center().y());
        RunCommand({Xdotool(), "click", "1"});
        EXPECT_TRUE(WaitForChange(before, onScreen)) << "the click did not reach " << onScreen.x() << "," << onScreen.y();
    }

    std::unique_ptr<Process> gaming_;
    std::string window_;
    QPoint at_;
};

TEST_P(X11Managers, AQuickClickOnlyClicksAndAHeldPressDragsUntilItsRelease) {
    const QRect performanceTab = Rect(DefaultLayoutItem("MAIN", "8"));
    const QRect buttonsTab = Rect(DefaultLayoutItem("MAIN", "7"));
    const QPoint spot = at_ + kFreeSpot;

    // Press and release come together, as from a tap on a touchpad; then
    // the pointer moves on. The tab's click that comes after the move
    // reaches the window only when nothing holds the pointer.
    RunCommand({Xdotool(), "mousemove", "--sync", std::to_string(spot.x()), std::to_string(spot.y()), "click", "1"});
    PointerTo(spot.x() + 50, spot.y() + 50);
    ClickControl(performanceTab);
    EXPECT_EQ(WindowPosition(window_), at_) << "a click moved the window";

    // A held press drags the window with the pointer ...
    PointerTo(spot.x(), spot.y());
    RunCommand({Xdotool(), "mousedown", "1"});
    PointerTo(spot.x() + 30, spot.y() + 20);
    PointerTo(spot.x() + 50, spot.y() + 40);
    RunCommand({Xdotool(), "mouseup", "1"});
    const QPoint dragged = at_ + QPoint(50, 40);
    EXPECT_TRUE(WaitFor([&] { return WindowPosition(window_) == dragged; }))
        << "the window is at " << WindowPosition(window_).x() << "," << WindowPosition(window_).y();
    // ... and stays where the release left it.
    PointerTo(spot.x() + 120, spot.y() + 90);
    ClickControl(buttonsTab);
    EXPECT_EQ(WindowPosition(window_), dragged);
    EXPECT_TRUE(gaming_->Running());
}

TEST_P(X11Managers, FunctionMenusAndTheirSubmenusStayOnTheScreen) {
    // A first click on the window, as a user's, gives it the focus.
    ClickAt(at_ + kFreeSpot);
    // Button 5's menu fits under it; button 6's does not and opens above.
    // The second opens right after the first closed.
    for (int row : {5, 6})
        ExpectFunctionMenuOnScreen([&] { return Screenshot(); }, at_, QSize(1366, 768), row,
                                   std::string(GetParam().name) + "-button" + std::to_string(row));
}

TEST_P(X11Managers, ADisabledSliderLooksDisabledAndTakesNoDrag) {
    const QRect brightness = Rect(DefaultLayoutItem("SLIDERS", "1")).translated(at_);
    const QRect speed = Rect(DefaultLayoutItem("SLIDERS", "2")).translated(at_);
    ClickControl(Rect(DefaultLayoutItem("MAIN", "9")));
    const QImage enabled = Screenshot();

    // Brightness 0 switches the lighting off: the speed slider's knob turns
    // to the disabled one.
    ClickAt(QPoint(brightness.left() + 2, brightness.center().y()));
    ASSERT_TRUE(WaitForChange(enabled, speed)) << "the speed slider did not change";
    KeepScreenshot(Screenshot(), std::string(GetParam().name) + "-disabled-slider");

    // A drag on it moves neither the knob nor the window.
    PointerTo(speed.center().x(), speed.center().y());
    RunCommand({Xdotool(), "mousedown", "1"});
    PointerTo(speed.center().x() + 40, speed.center().y() + 20);
    PointerTo(speed.center().x() + 80, speed.center().y() + 40);
    RunCommand({Xdotool(), "mouseup", "1"});
    // The brightness back at its top switches the lighting on again: the
    // speed slider shows its knob where it was.
    ClickAt(QPoint(brightness.right() - 2, brightness.center().y()));
    EXPECT_TRUE(WaitFor([&] {
        const QImage now = Screenshot();
        return !now.isNull() && Changed(now, enabled, speed).isEmpty();
    }, std::chrono::seconds(10))) << "the speed slider's knob moved";
    EXPECT_EQ(WindowPosition(window_), at_) << "the drag moved the window";
}

INSTANTIATE_TEST_SUITE_P(Managers, X11Managers, ::testing::ValuesIn(kManagers),
                         [](const ::testing::TestParamInfo<Manager>& info) { return std::string(info.param.name); });

}  // namespace
