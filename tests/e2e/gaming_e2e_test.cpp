// The real Gaming, hid and virtual mouse on a private X server: Gaming
// starts the service, Apply reaches the mouse, the mouse's level button
// reaches the window, and the window closes when the service ends or the
// mouse goes away. A user's clicks on the performance and lighting pages
// reach the mouse byte for byte, and the mouse's level button moves the
// level slider that the window shows.
#include <dirent.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "mainwindow/pages/lighting_page.h"
#include "store/settings.h"
#include "tests/e2e/session_harness.h"
#include "tests/service/hid_harness.h"

namespace {

namespace fs = std::filesystem;
using hid_harness::Process;
using hid_harness::WaitFor;
using hid_test::RunCommand;
using session_test::DefaultLayoutItem;
using session_test::HaveProgram;
using session_test::Program;
using session_test::XServer;

// The middle of the Apply button of the layout file in force (the default
// language's).
std::pair<int, int> ApplyPoint() {
    const skin::LayoutItem item = DefaultLayoutItem("MAIN", "11");
    return {(item.rect.left + item.rect.right) / 2, (item.rect.top + item.rect.bottom) / 2};
}

// A rectangle of the layout file in force, in window coordinates.
QRect LayoutRect(const char* section, const char* key) {
    const skin::LayoutItem item = DefaultLayoutItem(section, key);
    return QRect(QPoint(item.rect.left, item.rect.top), QPoint(item.rect.right - 1, item.rect.bottom - 1));
}

bool Near(QRgb a, QRgb b, int tolerance = 6) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A stored colour (red in the low byte) as a pixel.
QRgb Pixel(std::uint32_t colour) { return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

// The pixels of `a` inside `area` that differ from `b`, as one rectangle.
QRect Changed(const QImage& a, const QImage& b, const QRect& area) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!Near(a.pixel(x, y), b.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// The middle of the slider knob on the slider's centre line (the knob is
// the only cyan there), or -1 when the slider shows no knob.
int KnobX(const QImage& shot, const QRect& slider) {
    constexpr QRgb kKnob = qRgb(1, 204, 236);
    const int y = slider.center().y();
    int first = -1, last = -1;
    for (int x = slider.left(); x <= slider.right(); ++x) {
        if (!Near(shot.pixel(x, y), kKnob, 40)) continue;
        if (first < 0) first = x;
        last = x;
    }
    return first < 0 ? -1 : (first + last) / 2;
}

// Which of the labels stands right above the knob: the one whose middle is
// nearest, when it is nearer than half the distance between two labels.
int LabelOverKnob(int knobX, const std::vector<QRect>& labels) {
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const int gap = i + 1 < labels.size() ? labels[i + 1].center().x() - labels[i].center().x()
                                              : labels[i].center().x() - labels[i - 1].center().x();
        if (std::abs(labels[i].center().x() - knobX) * 2 < gap) return static_cast<int>(i);
    }
    return -1;
}

// The settings report the mouse must hold for `p`, worked out byte by byte
// from the report's description (colours travel red, green, blue).
std::array<std::uint8_t, 40> ExpectedSettingsReport(const ProfileRecord& p) {
    std::array<std::uint8_t, 40> r{};
    r[0] = 3;
    r[1] = static_cast<std::uint8_t>(p.currentLevel);
    r[2] = static_cast<std::uint8_t>(p.pollingRate);
    if (p.lightingOn != 0) {
        int low = 0;
        if (p.lightingEffect == 0 || p.lightingEffect == 5) low = p.colorCycling;
        else if (p.lightingEffect == 1) low = p.brightnessColorId;
        r[3] = static_cast<std::uint8_t>(p.lightingEffect << 4 | low);
        const auto colour = static_cast<std::uint32_t>(p.lightingColors[static_cast<std::size_t>(std::max(p.lightingEffect - 1, 0))]);
        for (int c = 0; c < 3; ++c) r[static_cast<std::size_t>(5 + c)] = static_cast<std::uint8_t>(((colour >> (8 * c)) & 0xFF) * static_cast<std::uint32_t>(p.brightness) / 5);
    }
    r[4] = static_cast<std::uint8_t>(5 - p.lightingSpeed);
    for (std::size_t i = 0; i < 7; ++i) {
        r[8 + i] = static_cast<std::uint8_t>(p.levelValues[i]);
        const auto colour = static_cast<std::uint32_t>(p.levelColors[i]);
        for (std::size_t c = 0; c < 3; ++c) r[16 + 3 * i + c] = static_cast<std::uint8_t>(colour >> (8 * c));
    }
    return r;
}

// The process of `program` whose environment names our runtime folder: the
// service that Gaming started for this test, and no other.
pid_t FindOurProcess(const std::string& program, const std::string& runtime) {
    pid_t found = -1;
    DIR* proc = ::opendir("/proc");
    if (!proc) return -1;
    while (dirent* e = ::readdir(proc)) {
        const pid_t pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/" + std::string(e->d_name) + "/exe", ec);
        if (ec || exe != fs::path(program)) continue;
        std::ifstream env("/proc/" + std::string(e->d_name) + "/environ", std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(env)), std::istreambuf_iterator<char>());
        if (all.find("XDG_RUNTIME_DIR=" + runtime + '\0') != std::string::npos) found = pid;
    }
    ::closedir(proc);
    return found;
}

class GamingEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        ASSERT_TRUE(mouse_.ready());
        ASSERT_FALSE(x_.Display().empty());
        root_ = folder_.Path();
        fs::create_directories(root_ + "/config");
        fs::create_directories(root_ + "/runtime");
        fs::permissions(root_ + "/runtime", fs::perms::owner_all);
        ::setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root_ + "/runtime").c_str(), 1);
        ::setenv("HOME", root_.c_str(), 1);
        ::setenv("FENNIMO_HID_EMULATOR", mouse_.socket().c_str(), 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        ::setenv("DISPLAY", x_.Display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("FENNIMO_DEBUG", "1", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        gaming_ = std::make_unique<Process>(std::vector<std::string>{"/bin/sh", "-c", "exec \"$0\" 2>&1", Program("Gaming")});
        ASSERT_TRUE(WaitFor([&] { return gaming_->Output().find("painted\n") != std::string::npos; })) << gaming_->Output();
        ASSERT_TRUE(WaitFor([] { return Winmsg({"find", "Talvex_Fennimo_Hid"}) == 0; })) << "Gaming did not start hid";
        hid_ = FindOurProcess(Program("hid"), root_ + "/runtime");
        ASSERT_GT(hid_, 0);
        // The service has read the mouse back once it wrote its flag.
        ASSERT_TRUE(WaitFor([&] { return Text(SettingsFile()).find("\nDevice=1") != std::string::npos; }));
    }
    void TearDown() override {
        // A set-up that failed early may not have looked for the service yet.
        if (hid_ <= 0 && !root_.empty()) hid_ = FindOurProcess(Program("hid"), root_ + "/runtime");
        if (hid_ > 0 && ::kill(hid_, 0) == 0) ::kill(hid_, SIGKILL);
        gaming_.reset();
    }

    static int Winmsg(const std::vector<std::string>& args) {
        std::vector<std::string> all{Program("winmsg")};
        all.insert(all.end(), args.begin(), args.end());
        return RunCommand(all).status;
    }
    static std::string Text(const std::string& path) { return hid_harness::ReadFile(path); }
    std::string SettingsFile() const { return root_ + "/config/Talvex/Fennimo/Fennimo"; }

    // A real pointer click at a point of the main window.
    void ClickWindow(int x, int y) {
        const auto id = RunCommand({"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name", "^Talvex Fennimo$"});
        ASSERT_EQ(id.status, 0);
        const std::string window = id.output.substr(0, id.output.find('\n'));
        ASSERT_EQ(RunCommand({"/usr/bin/xdotool", "mousemove", "--sync", "--window", window, std::to_string(x), std::to_string(y)}).status, 0);
        ASSERT_EQ(RunCommand({"/usr/bin/xdotool", "click", "1"}).status, 0);
    }

    std::string Window() {
        const auto id = RunCommand({"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name", "^Talvex Fennimo$"});
        return id.output.substr(0, id.output.find('\n'));
    }

    // What the X server shows, in the main window's coordinates (its menus
    // included); a null picture when it could not be taken.
    QImage WindowShot() {
        const auto geometry = RunCommand({"/usr/bin/xdotool", "getwindowgeometry", "--shell", Window()});
        const auto value = [&](const std::string& key) {
            const auto at = geometry.output.find(key + "=");
            return at == std::string::npos ? -1 : std::atoi(geometry.output.c_str() + at + key.size() + 1);
        };
        const int x = value("X"), y = value("Y"), w = value("WIDTH"), h = value("HEIGHT");
        const std::string path = root_ + "/screen.png";
        if (geometry.status != 0 || x < 0 || y < 0 || w <= 0 || h <= 0 ||
            RunCommand({"/usr/bin/import", "-window", "root", path}).status != 0)
            return {};
        const QImage screen(QString::fromStdString(path));
        return screen.isNull() ? QImage() : screen.copy(x, y, w, h).convertToFormat(QImage::Format_RGB32);
    }

    // Waits until `shown` holds for what the window shows; the last picture.
    QImage WaitForShot(const std::function<bool(const QImage&)>& shown) {
        QImage last;
        WaitFor([&] {
            last = WindowShot();
            return !last.isNull() && shown(last);
        });
        return last;
    }

    static QPoint Middle(const QRect& r) { return r.center(); }
    void ClickWindow(const QPoint& p) { ClickWindow(p.x(), p.y()); }

    bool GamingEnds() { return gaming_->Wait(std::chrono::seconds(15)) != -1; }

    hid_test::VirtualMouse mouse_;
    XServer x_;
    struct Folder {
        Folder() {
            char pattern[] = "/tmp/fennimo-e2e-XXXXXX";
            path_ = ::mkdtemp(pattern);
        }
        ~Folder() {
            std::error_code ec;
            fs::remove_all(path_, ec);
        }
        const std::string& Path() const { return path_; }
        std::string path_;
    } folder_;
    std::string root_;
    std::unique_ptr<Process> gaming_;
    pid_t hid_ = -1;
};

TEST_F(GamingEndToEnd, ApplyReachesTheMouseAndLevelsReachTheWindow) {
    const std::string before = mouse_.DumpField("settings");
    // Report rate 125 on the live settings, then a real click on Apply.
    ASSERT_EQ(Winmsg({"post", "Talvex Fennimo", "1094", "0", "10006"}), 0);
    const auto apply = ApplyPoint();
    ClickWindow(apply.first, apply.second);
    EXPECT_TRUE(WaitFor([&] { return Text(SettingsFile()).find("POLLRATE_VALUE=0") != std::string::npos; }))
        << Text(SettingsFile());
    EXPECT_TRUE(WaitFor([&] { return mouse_.DumpField("settings") != before; }));

    ASSERT_EQ(mouse_.Command("level", {"5"}).status, 0);
    EXPECT_TRUE(WaitFor([&] { return gaming_->Output().find("message 1286 0 4\n") != std::string::npos; })) << gaming_->Output();

    // Ending the service ends the window.
    ASSERT_EQ(::kill(hid_, SIGTERM), 0);
    EXPECT_TRUE(GamingEnds()) << gaming_->Output();
}

TEST_F(GamingEndToEnd, ClicksOnThePagesReachTheMouseAndItsLevelButtonMovesTheSlider) {
    if (!HaveProgram("import")) GTEST_SKIP() << "ImageMagick's import is not installed";
    SettingsRecord stored = DefaultSettingsRecord();
    ReadSettings(SettingsFile(), stored);
    ValidateSettings(stored);
    ProfileRecord expected = stored.profiles[static_cast<std::size_t>(stored.currentProfile)];
    // What the mouse reported at start-up must leave the swatches working:
    // lighting on, and an effect that takes one colour without cycling.
    ASSERT_EQ(expected.lightingOn, 1);
    ASSERT_TRUE(((expected.lightingEffect == 0 || expected.lightingEffect == 5) && expected.colorCycling == 0) ||
                expected.lightingEffect == 6)
        << "effect " << expected.lightingEffect << ", cycling " << expected.colorCycling;

    std::vector<QRect> levelLabels, rateLabels;
    for (int i = 1; i <= 7; ++i) levelLabels.push_back(LayoutRect("SENSITIVITY", std::to_string(i).c_str()));
    for (int i = 50; i <= 53; ++i) rateLabels.push_back(LayoutRect("SENSITIVITY", std::to_string(i).c_str()));
    const QRect levelSlider = LayoutRect("SLIDERS", "3");
    const QRect rateSlider = LayoutRect("SLIDERS", "4");
    const auto levelShown = [&](const QImage& shot) { return LabelOverKnob(KnobX(shot, levelSlider), levelLabels); };

    // The performance page shows the level slider at the current level.
    ClickWindow(Middle(LayoutRect("MAIN", "8")));
    QImage shot = WaitForShot([&](const QImage& s) { return levelShown(s) == expected.currentLevel; });
    ASSERT_EQ(levelShown(shot), expected.currentLevel) << "knob at " << KnobX(shot, levelSlider);

    // The level button on the mouse moves the slider.
    const int level = expected.currentLevel == 1 ? 5 : 1;
    ASSERT_EQ(mouse_.Command("level", {std::to_string(level + 1)}).status, 0);
    shot = WaitForShot([&](const QImage& s) { return levelShown(s) == level; });
    ASSERT_EQ(levelShown(shot), level) << "knob at " << KnobX(shot, levelSlider);
    expected.currentLevel = level;

    // The current level's label opens the value menu under it, a row of 24
    // pixels per value from "X" (0) to 7000 (7); 3000 dots per inch is the
    // fifth row, value 4.
    const QRect label = levelLabels[static_cast<std::size_t>(level)];
    const QRect menuArea(label.left(), label.bottom() + 1, label.width(), 8 * 24);
    const QImage beforeMenu = shot;
    ClickWindow(Middle(label));
    shot = WaitForShot([&](const QImage& s) { return Changed(s, beforeMenu, menuArea).height() > 6 * 24; });
    ASSERT_GT(Changed(shot, beforeMenu, menuArea).height(), 6 * 24) << "the value menu did not open";
    ClickWindow(label.left() + 20, label.bottom() + 1 + 4 * 24 + 12);
    expected.levelValues[static_cast<std::size_t>(level)] = 4;
    // Closed: under the menu only the level's value text has changed.
    const QRect valueText = LayoutRect("SENSITIVITY", std::to_string(41 + level).c_str());
    shot = WaitForShot([&](const QImage& s) { return valueText.contains(Changed(s, beforeMenu, menuArea)); });
    ASSERT_TRUE(valueText.contains(Changed(shot, beforeMenu, menuArea))) << "the value menu did not close";

    // A click at the right end of the report-rate slider: 1000 reports per
    // second, and the knob under the 1000Hz label.
    ClickWindow(rateSlider.right() - 2, rateSlider.center().y());
    expected.pollingRate = 3;
    shot = WaitForShot([&](const QImage& s) { return LabelOverKnob(KnobX(s, rateSlider), rateLabels) == 3; });
    ASSERT_EQ(LabelOverKnob(KnobX(shot, rateSlider), rateLabels), 3) << "knob at " << KnobX(shot, rateSlider);

    // The lighting page: swatch 6 shows the palette's sixth colour, and a
    // click on it makes that the colour of the whole mouse.
    constexpr int kSwatch = 6;
    const std::uint32_t colour = mainwindow::kSwatchColours[kSwatch - 1];
    const QRect swatch = LayoutRect("LIGHT_SELRECT", std::to_string(kSwatch).c_str());
    ClickWindow(Middle(LayoutRect("MAIN", "9")));
    shot = WaitForShot([&](const QImage& s) { return Near(s.pixel(swatch.center()), Pixel(colour)) && KnobX(s, levelSlider) < 0; });
    ASSERT_TRUE(Near(shot.pixel(swatch.center()), Pixel(colour))) << std::hex << shot.pixel(swatch.center());
    ClickWindow(Middle(swatch));
    expected.lightingColors.fill(static_cast<std::int32_t>(colour));
    const QRect preview = LayoutRect("MOUSE", "15");
    shot = WaitForShot([&](const QImage& s) { return Near(s.pixel(preview.center()), Pixel(colour)); });
    ASSERT_TRUE(Near(shot.pixel(preview.center()), Pixel(colour))) << std::hex << shot.pixel(preview.center());

    ClickWindow(Middle(LayoutRect("MAIN", "11")));
    const std::string want = hid_test::Hex(ExpectedSettingsReport(expected));
    EXPECT_TRUE(WaitFor([&] { return mouse_.DumpField("settings") == want; }))
        << "mouse holds " << mouse_.DumpField("settings") << "\nexpected    " << want;
}

TEST_F(GamingEndToEnd, UnpluggingTheMouseClosesTheWindow) {
    // The service takes a device change within a second of its read-back
    // for the same mouse, so the unplug comes later.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(mouse_.Command("unplug").status, 0);
    EXPECT_TRUE(GamingEnds()) << gaming_->Output();
}

}  // namespace
