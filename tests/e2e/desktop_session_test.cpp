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
// Under an X11 window manager: a second start brings the minimised window
// back to the front, the pointer alone (real X input, no button held) frames
// the level colour under it, and closing the colour dialog that a press
// opened leaves the window where it was.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLibraryInfo>
#include <QRect>
#include <QString>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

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
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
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

class WaylandSession : public ::testing::Test {
protected:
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
        weston_ = std::make_unique<Process>(std::vector<std::string>{
            "/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", weston, "--backend=x11-backend.so", "--use-pixman",
            "--socket=" + socket_, "--width=" + std::to_string(kScreenWidth), "--height=" + std::to_string(kScreenHeight),
            "--shell=kiosk-shell.so", "--config=" + config});
        ASSERT_TRUE(WaitFor([&] { return fs::exists(folders_.Runtime() + "/" + socket_); })) << weston_->Output();
        PointerTo(kRestX, kRestY);

        // Stands in for the service, so that Gaming does not start it.
        service_ = std::make_unique<Process>(std::vector<std::string>{Program("winmsg"), "listen", "Talvex_Fennimo_Hid"});
        ASSERT_TRUE(WaitFor([] { return RunCommand({Program("winmsg"), "find", "Talvex_Fennimo_Hid"}).status == 0; }));

        // Wayland only: no X display to fall back on.
        gaming_ = std::make_unique<Process>(std::vector<std::string>{
            "/usr/bin/env", "-u", "DISPLAY", "QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=" + socket_,
            "WAYLAND_DEBUG=client", "FENNIMO_DEBUG=1", "/bin/sh", "-c", "exec \"$0\" 2>&1", Program("Gaming")});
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

    UserFolders folders_;
    XServer x_;
    std::string socket_;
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
        {"6", -83, "Menu/Profile_Edit_menu_normal.jpg", 3, true},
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

// ---- X11 ----------------------------------------------------------------------------

// An X11 desktop of its own: a private X server, openbox, and a stand-in
// for the service's window, so Gaming starts without starting it.
class X11Session : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "openbox"})
            if (Which(tool).empty()) GTEST_SKIP() << tool << " is not installed";
        ASSERT_FALSE(folders_.Root().empty());
        // Without a reset when the last client leaves: a probe that connects
        // and leaves before the window manager is in would otherwise reset
        // the server under it.
        x_ = std::make_unique<XServer>("1920x1080x24", std::vector<std::string>{"-noreset"});
        ASSERT_FALSE(x_->Display().empty());
        ::setenv("DISPLAY", x_->Display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        manager_ = std::make_unique<Process>(std::vector<std::string>{Which("openbox"), "--sm-disable"});
        ASSERT_TRUE(WaitFor([] { return RunCommand({Xdotool(), "get_desktop"}).status == 0; })) << "openbox did not start";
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

private:
    UserFolders folders_;
    std::unique_ptr<XServer> x_;
    std::unique_ptr<Process> manager_;
    std::unique_ptr<Process> service_;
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

}  // namespace
