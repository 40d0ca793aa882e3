// The real Gaming, hid and virtual mouse on a private X server: Gaming
// starts the service, Apply reaches the mouse, the mouse's level button
// reaches the window, and the window closes when the service ends or the
// mouse goes away. A user's clicks on the performance and lighting pages
// reach the mouse byte for byte, and the mouse's level button moves the
// level slider that the window shows. A macro recorded in the editor from
// real key presses and clicks on the X display is saved as recorded, and
// survives an export and an import through the file chooser. The clicks
// that stop a recording and follow it are never recorded, also when the
// program is busy meanwhile.
#include <dirent.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "macro/dlg_macro_set.h"
#include "macro/key_names.h"
#include "mainwindow/layout_keys.h"
#include "mainwindow/pages/lighting_page.h"
#include "store/macro_files.h"
#include "service/protocol.h"
#include "store/settings.h"
#include "tests/e2e/session_harness.h"
#include "tests/service/hid_harness.h"

namespace {

namespace fs = std::filesystem;
using hid_harness::Process;
using hid_harness::WaitFor;
using hid_test::RunCommand;
using session_test::Changed;
using session_test::DefaultLayoutItem;
using session_test::HaveProgram;
using session_test::Near;
using session_test::Program;
using session_test::XServer;

// The middle of the Apply button of the layout file in force (the default
// language's).
std::pair<int, int> ApplyPoint() {
    const skin::LayoutItem item = DefaultLayoutItem(mainwindow::layout::kMain, std::to_string(mainwindow::layout::kApply).c_str());
    return {(item.rect.left + item.rect.right) / 2, (item.rect.top + item.rect.bottom) / 2};
}

// A rectangle of the layout file in force, in window coordinates.
QRect LayoutRect(const char* section, const char* key) {
    const skin::LayoutItem item = DefaultLayoutItem(section, key);
    return QRect(QPoint(item.rect.left, item.rect.top), QPoint(item.rect.right - 1, item.rect.bottom - 1));
}

// A frame control of the main window ("MAIN"), by its layout name.
QRect FrameControl(int key) { return LayoutRect(mainwindow::layout::kMain, std::to_string(key).c_str()); }

// A stored colour (red in the low byte) as a pixel.
QRgb Pixel(std::uint32_t colour) { return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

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

// A row of the macro editor's event list: lit (the entry recorded last is
// selected) or merely filled (a row of the list).
bool EventRowLit(const QImage& shot, const QRect& list, int row) {
    const QPoint p(list.left() + 8, list.top() + row * 30 + 15);
    return Near(shot.pixel(p), qRgb(0, 120, 220), 12);
}
bool EventRowFilled(const QImage& shot, const QRect& list, int row) {
    const QPoint p(list.left() + 8, list.top() + row * 30 + 15);
    return Near(shot.pixel(p), qRgb(30, 29, 27), 12) || EventRowLit(shot, list, row);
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
        // The macro editor's input hook reads this display only, never the
        // machine's own input devices.
        fs::create_directories(root_ + "/no-input-devices");
        ::setenv("FENNIMO_INPUT_DEVICES", (root_ + "/no-input-devices").c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        gaming_ = std::make_unique<Process>(std::vector<std::string>{"/bin/sh", "-c", "exec \"$0\" 2>&1", Program("Gaming")});
        ASSERT_TRUE(WaitFor([&] { return gaming_->Output().find("painted\n") != std::string::npos; })) << gaming_->Output();
        ASSERT_TRUE(WaitFor([] { return Winmsg({"find", "Talvex_Fennimo_Hid"}) == 0; })) << "Gaming did not start hid";
        hid_ = FindOurProcess(Program("hid"), root_ + "/runtime");
        ASSERT_GT(hid_, 0);
        // The service has read the mouse back once it wrote its flag, and
        // then tells the window to read the file again: edits made before
        // that reload would be replaced by the file.
        ASSERT_TRUE(WaitFor([&] { return Text(SettingsFile()).find("\nDevice=1") != std::string::npos; }));
        ASSERT_TRUE(WaitFor([&] { return gaming_->Output().find("message 1285 ") != std::string::npos; }))
            << gaming_->Output();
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
    QImage WindowShot() { return WindowShot(Window()); }
    QImage WindowShot(const std::string& window) {
        const auto geometry = RunCommand({"/usr/bin/xdotool", "getwindowgeometry", "--shell", window});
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

    // Waits until `shown` holds for what `window` shows; the last picture.
    QImage WaitForShot(const std::string& window, const std::function<bool(const QImage&)>& shown) {
        QImage last;
        WaitFor([&] {
            last = WindowShot(window);
            return !last.isNull() && shown(last);
        });
        return last;
    }

    // The visible top-level windows of this test's display, by id.
    static std::vector<std::string> VisibleWindows() {
        const auto found = RunCommand({"/usr/bin/xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--class", "."});
        std::vector<std::string> ids;
        std::size_t at = 0;
        for (std::size_t end; (end = found.output.find('\n', at)) != std::string::npos; at = end + 1)
            if (end > at) ids.push_back(found.output.substr(at, end - at));
        return ids;
    }

    // The id of the visible window titled exactly `title`; empty when
    // none shows up in time.
    static std::string WaitForWindow(const std::string& title) {
        std::string id;
        WaitFor([&] {
            const auto found = RunCommand({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
            id = found.status == 0 ? found.output.substr(0, found.output.find('\n')) : std::string();
            return !id.empty();
        });
        return id;
    }

    // A window that was not among `before`; empty when none shows up in time.
    static std::string WaitForNewWindow(const std::vector<std::string>& before) {
        std::string id;
        WaitFor([&] {
            for (const std::string& w : VisibleWindows())
                if (std::find(before.begin(), before.end(), w) == before.end()) id = w;
            return !id.empty();
        });
        return id;
    }

    // A real pointer click with `button` at a point of `window`.
    static void Click(const std::string& window, const QPoint& p, int button = 1) {
        ASSERT_EQ(RunCommand({"/usr/bin/xdotool", "mousemove", "--sync", "--window", window, std::to_string(p.x()),
                              std::to_string(p.y())})
                      .status,
                  0);
        ASSERT_EQ(RunCommand({"/usr/bin/xdotool", "click", std::to_string(button)}).status, 0);
    }

    static void Keys(const std::vector<std::string>& args) {
        std::vector<std::string> all{"/usr/bin/xdotool"};
        all.insert(all.end(), args.begin(), args.end());
        ASSERT_EQ(RunCommand(all).status, 0);
    }

    // Types `path` into the file name field of a file chooser that is
    // opening, and takes it with Return.
    void ChooseInFileDialog(const std::vector<std::string>& before, const std::string& path) {
        const std::string dialog = WaitForNewWindow(before);
        ASSERT_FALSE(dialog.empty()) << "no file chooser opened\n" << gaming_->Output();
        // The chooser starts with its file name field focused; the pointer
        // goes over the chooser so that the keys reach it without a
        // window manager.
        Keys({"mousemove", "--sync", "--window", dialog, "5", "5"});
        Keys({"windowfocus", "--sync", dialog});
        Keys({"type", "--delay", "20", path});
        Keys({"key", "Return"});
        ASSERT_TRUE(WaitFor([&] {
            const std::vector<std::string> now = VisibleWindows();
            return std::find(now.begin(), now.end(), dialog) == now.end();
        })) << "the file chooser did not close";
    }

    // The list position of the macro named `wanted`'s section; -1 when none.
    int MacroSectionNamed(const std::u16string& wanted) const {
        for (const ProfileListEntry& e : ReadProfileList(MacroFile(), ProfileKind::Macro))
            if (e.name == wanted) return e.section;
        return -1;
    }

    // Records a macro as a user does: the list's New button, the record
    // button, `input` (given the editor window and an empty spot of it),
    // the record button again, a name and Save. Waits until the list shows
    // `rows` entries while recording, and returns the body as stored.
    MacroBody RecordMacro(const std::string& name,
                          const std::function<void(const std::string& editor, const QPoint& empty)>& input, int rows) {
        // The macro list sits beside the buttons page.
        ClickWindow(Middle(FrameControl(mainwindow::layout::kTabButtons)));
        ClickWindow(Middle(LayoutRect("ADVANCE", "3")));
        const std::string editor = WaitForWindow(macro::CDlgMacroSet::kTitle);
        EXPECT_FALSE(editor.empty()) << "the macro editor did not open\n" << gaming_->Output();
        if (editor.empty()) return {};
        const QRect record = LayoutRect("MACRO_EDIT_POS", "5");
        const QRect events = LayoutRect("MACRO_EDIT_POS", "22");
        // Left of the editing area: instructions only, nothing that takes a click.
        const QPoint empty(150, 560);

        // Recording starts: the list shows its empty first row.
        Click(editor, Middle(record));
        QImage shot = WaitForShot(editor, [&](const QImage& s) { return EventRowFilled(s, events, 0); });
        EXPECT_TRUE(EventRowFilled(shot, events, 0)) << "recording did not start\n" << gaming_->Output();
        // What follows reaches the editor through the hook library, not as the
        // editor window's own key and mouse events.
        EXPECT_NE(gaming_->Output().find("input hook: capturing key and button events from the X display " + x_.Display()),
                  std::string::npos)
            << gaming_->Output();
        input(editor, empty);
        // (Should more come, the list scrolls to keep the last one in sight.)
        const auto enough = [&](const QImage& s) { return EventRowLit(s, events, rows - 1) || EventRowLit(s, events, rows); };
        shot = WaitForShot(editor, enough);
        EXPECT_TRUE(enough(shot)) << "the list did not show " << rows << " entries\n" << gaming_->Output();
        // Stopping (this click is no part of the macro) enables Save; only
        // then may the next clicks come, or they could be recorded too.
        const QRect save = LayoutRect("MACRO_EDIT_POS", "3");
        const QImage recording = shot;
        Click(editor, Middle(record));
        shot = WaitForShot(editor, [&](const QImage& s) { return !Changed(s, recording, save).isEmpty(); });
        EXPECT_FALSE(Changed(shot, recording, save).isEmpty()) << "recording did not stop\n" << gaming_->Output();

        Click(editor, Middle(LayoutRect("MACRO_EDIT_POS", "19")));
        Keys({"key", "ctrl+a"});
        Keys({"type", "--delay", "20", name});
        Click(editor, Middle(save));

        const std::u16string storedName(name.begin(), name.end());
        EXPECT_TRUE(WaitFor([&] { return MacroSectionNamed(storedName) >= 0; })) << Text(MacroFile()) << gaming_->Output();
        EXPECT_TRUE(WaitFor([&] {
            return RunCommand({"/usr/bin/xdotool", "search", "--onlyvisible", "--name",
                               std::string("^") + macro::CDlgMacroSet::kTitle + "$"})
                       .status != 0;
        }))
            << "the editor stayed open after saving";
        const int section = MacroSectionNamed(storedName);
        return section >= 0 ? ReadMacroProfile(MacroFile(), section).body : MacroBody{};
    }

    // Chooses `entry` (0-based) of the function menu of buttons-page row
    // `row`; the menu's rows are 24 pixels high under the function button.
    void ChooseFunction(int row, int entry) {
        const std::string key = skin::LayoutValue("MOUSE", "F" + std::to_string(row + 1), std::to_string(row + 1));
        const QRect button = LayoutRect("MOUSE", key.c_str());
        // The menu is there once its rows show under the button.
        const QRect menu(button.left(), button.bottom() + 1, button.width(), 24 * 3);
        const QImage before = WindowShot();
        ClickWindow(Middle(button));
        const QImage open = WaitForShot([&](const QImage& s) { return !Changed(s, before, menu).isEmpty(); });
        ASSERT_FALSE(Changed(open, before, menu).isEmpty()) << "the function menu did not open";
        ClickWindow(button.left() + 40, button.bottom() + 1 + entry * 24 + 12);
    }

    // Presses OK in the selection dialog `title`, keeping its chosen row.
    void ConfirmSelection(const char* title) {
        const std::string dialog = WaitForWindow(title);
        ASSERT_FALSE(dialog.empty()) << title << " did not open\n" << gaming_->Output();
        Click(dialog, Middle(LayoutRect("SEL_MACRO_POS", "3")));
        ASSERT_TRUE(WaitFor([&] {
            return RunCommand({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", std::string("^") + title + "$"})
                       .status != 0;
        }));
    }

    std::string MacroFile() const { return root_ + "/config/Talvex/Fennimo/MacroSetting"; }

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
    // Sent, not posted: the change is in before the click below.
    ASSERT_EQ(Winmsg({"send", "Talvex Fennimo", "1094", "0", "10006"}), 0);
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
    ClickWindow(Middle(FrameControl(mainwindow::layout::kTabPerformance)));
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
    ClickWindow(Middle(FrameControl(mainwindow::layout::kTabLighting)));
    shot = WaitForShot([&](const QImage& s) { return Near(s.pixel(swatch.center()), Pixel(colour)) && KnobX(s, levelSlider) < 0; });
    ASSERT_TRUE(Near(shot.pixel(swatch.center()), Pixel(colour))) << std::hex << shot.pixel(swatch.center());
    ClickWindow(Middle(swatch));
    expected.lightingColors.fill(static_cast<std::int32_t>(colour));
    const QRect preview = LayoutRect("MOUSE", "15");
    shot = WaitForShot([&](const QImage& s) { return Near(s.pixel(preview.center()), Pixel(colour)); });
    ASSERT_TRUE(Near(shot.pixel(preview.center()), Pixel(colour))) << std::hex << shot.pixel(preview.center());

    ClickWindow(Middle(FrameControl(mainwindow::layout::kApply)));
    const std::string want = hid_test::Hex(ExpectedSettingsReport(expected));
    EXPECT_TRUE(WaitFor([&] { return mouse_.DumpField("settings") == want; }))
        << "mouse holds " << mouse_.DumpField("settings") << "\nexpected    " << want;
}

TEST_F(GamingEndToEnd, AMacroRecordedFromRealInputIsSavedExportedAndImported) {
    if (!HaveProgram("import")) GTEST_SKIP() << "ImageMagick's import is not installed";
    const std::string name = "Recorded";
    const std::u16string storedName(name.begin(), name.end());
    // Shift+A: A goes down while Shift is held, and both are taken with
    // their releases (xdotool lets them go in either order); then a right
    // click.
    const MacroBody body = RecordMacro(name, [&](const std::string& editor, const QPoint& empty) {
        Keys({"key", "shift+a"});
        Click(editor, empty, 3);
    }, 11);

    // Left Shift is key 0x83 of the mouse, A key 0x14, the right button
    // code 2; every delay is code 0xFF with the time that passed, which the
    // test does not control.
    struct Entry {
        std::uint8_t code;
        int value;  // -1: any (a delay)
    };
    std::vector<Entry> want = {{0x83, 1}, {0xFF, -1}, {0x14, 1}, {0xFF, -1}, {0x14, 0}, {0xFF, -1},
                               {0x83, 0}, {0xFF, -1}, {2, 1},    {0xFF, -1}, {2, 0}};
    if (body.events[4].code == 0x83) std::swap(want[4], want[6]);
    std::string got;
    for (int i = 0; i < MacroEventCount(body); ++i) {
        const MacroEvent& e = body.events[static_cast<std::size_t>(i)];
        got += std::to_string(e.code) + ":" + std::to_string(e.value) + " ";
    }
    ASSERT_EQ(MacroEventCount(body), static_cast<int>(want.size())) << got;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const MacroEvent& e = body.events[i];
        EXPECT_EQ(e.code, want[i].code) << "entry " << i << ": " << got;
        if (want[i].value >= 0) EXPECT_EQ(e.value, want[i].value) << "entry " << i << ": " << got;
        else EXPECT_GE(e.value, 1) << "entry " << i << ": " << got;
    }

    // Export: the macro is the list's only entry; select it first.
    const QRect list = LayoutRect("ADVANCE", "8");
    ClickWindow(list.left() + list.width() / 2, list.top() + 20);
    const std::string exported = root_ + "/exported.mac";
    std::vector<std::string> before = VisibleWindows();
    ClickWindow(Middle(LayoutRect("ADVANCE", "7")));
    ChooseInFileDialog(before, exported);
    EXPECT_TRUE(WaitFor([&] { return ReadMacroProfile(exported, kExchangeSection).body == body; }))
        << Text(exported) << gaming_->Output();
    EXPECT_EQ(ReadMacroProfile(exported, kExchangeSection).name, storedName);

    // Import: the same name is taken, so the copy is named "<name>-1".
    before = VisibleWindows();
    ClickWindow(Middle(LayoutRect("ADVANCE", "6")));
    ChooseInFileDialog(before, exported);
    ASSERT_TRUE(WaitFor([&] { return MacroSectionNamed(storedName + u"-1") >= 0; })) << Text(MacroFile()) << gaming_->Output();
    EXPECT_EQ(ReadMacroProfile(MacroFile(), MacroSectionNamed(storedName + u"-1")).body, body);
    EXPECT_EQ(ReadProfileList(MacroFile(), ProfileKind::Macro).size(), 2u);
}

TEST_F(GamingEndToEnd, AStoppedRecordingTakesNoLaterClick) {
    if (!HaveProgram("import")) GTEST_SKIP() << "ImageMagick's import is not installed";
    const QRect record = LayoutRect("MACRO_EDIT_POS", "5");
    const QRect events = LayoutRect("MACRO_EDIT_POS", "22");
    const QRect name = LayoutRect("MACRO_EDIT_POS", "19");
    const QRect save = LayoutRect("MACRO_EDIT_POS", "3");
    const std::uint8_t a = macro::KeyCodeFromVirtualKey('A'), b = macro::KeyCodeFromVirtualKey('B');
    ClickWindow(Middle(FrameControl(mainwindow::layout::kTabButtons)));
    // However the program keeps up, the click that stops a recording and
    // the click that follows it are never recorded.
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE("recording " + std::to_string(i + 1));
        ClickWindow(Middle(LayoutRect("ADVANCE", "3")));
        const std::string editor = WaitForWindow(macro::CDlgMacroSet::kTitle);
        ASSERT_FALSE(editor.empty()) << gaming_->Output();
        Click(editor, Middle(record));
        QImage shot = WaitForShot(editor, [&](const QImage& s) { return EventRowFilled(s, events, 0); });
        ASSERT_TRUE(EventRowFilled(shot, events, 0)) << "recording did not start";
        Keys({"key", "--delay", "60", "a", "b"});
        shot = WaitForShot(editor, [&](const QImage& s) { return EventRowLit(s, events, 6); });
        ASSERT_TRUE(EventRowLit(shot, events, 6)) << "the keys were not recorded";
        // A hand's clicks: the stop, then at once the name field. Every
        // other time the program is busy meanwhile (held still), so that it
        // finds both clicks waiting, and the pointer on the name field.
        const bool busy = i % 2 == 1;
        if (busy) {
            ASSERT_EQ(::kill(gaming_->pid(), SIGSTOP), 0);
        }
        const auto x = [](const QRect& r) { return std::to_string(r.center().x()); };
        const auto y = [](const QRect& r) { return std::to_string(r.center().y()); };
        Keys({"mousemove", "--window", editor, x(record), y(record), "mousedown", "1", "sleep", "0.1", "mouseup", "1",
              "mousemove", "--window", editor, x(name), y(name), "sleep", "0.2", "mousedown", "1", "sleep", "0.1",
              "mouseup", "1"});
        if (busy) {
            ASSERT_EQ(::kill(gaming_->pid(), SIGCONT), 0);
        }
        Keys({"key", "ctrl+a"});
        const std::string macroName = "Stopped" + std::to_string(i + 1);
        Keys({"type", "--delay", "20", macroName});
        Click(editor, Middle(save));
        const std::u16string stored(macroName.begin(), macroName.end());
        ASSERT_TRUE(WaitFor([&] { return MacroSectionNamed(stored) >= 0; })) << Text(MacroFile()) << gaming_->Output();
        ASSERT_TRUE(WaitFor([&] {
            return RunCommand({"/usr/bin/xdotool", "search", "--onlyvisible", "--name",
                               std::string("^") + macro::CDlgMacroSet::kTitle + "$"})
                       .status != 0;
        }));
        const MacroBody body = ReadMacroProfile(MacroFile(), MacroSectionNamed(stored)).body;
        std::string got;
        for (int e = 0; e < MacroEventCount(body); ++e) {
            const MacroEvent& event = body.events[static_cast<std::size_t>(e)];
            got += std::to_string(event.code) + ":" + std::to_string(event.code == 0xFF ? 1 : event.value) + " ";
        }
        const std::string want = std::to_string(a) + ":1 255:1 " + std::to_string(a) + ":0 255:1 " + std::to_string(b) +
                                 ":1 255:1 " + std::to_string(b) + ":0 ";
        EXPECT_EQ(got, want);
    }
}

TEST_F(GamingEndToEnd, UnpluggingTheMouseClosesTheWindow) {
    // The service takes a device change within a second of its read-back
    // for the same mouse, so the unplug comes later.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(mouse_.Command("unplug").status, 0);
    EXPECT_TRUE(GamingEnds()) << gaming_->Output();
}

TEST_F(GamingEndToEnd, AssignmentsReachTheMouseAndSurviveItsReadBack) {
    if (!HaveProgram("import")) GTEST_SKIP() << "ImageMagick's import is not installed";
    // Shift held over a right click: the macro holds Shift's release too.
    const MacroBody recorded = RecordMacro("Reload", [&](const std::string& editor, const QPoint& empty) {
        Keys({"keydown", "Shift_L"});
        Click(editor, empty, 3);
        Keys({"keyup", "Shift_L"});
    }, 7);
    ASSERT_EQ(MacroEventCount(recorded), 7);
    const std::uint8_t codes[] = {0x83, 0xFF, 2, 0xFF, 2, 0xFF, 0x83};
    const int values[] = {1, -1, 1, -1, 0, -1, 0};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(recorded.events[i].code, codes[i]) << "entry " << i;
        if (values[i] >= 0) {
            EXPECT_EQ(recorded.events[i].value, values[i]) << "entry " << i;
        }
    }
    const int section = MacroSectionNamed(u"Reload");

    // Button 4 the macro, button 5 the first recoil preset, button 3 the
    // middle click; the menu's entries start with left, right and middle
    // click and hold the macro (7th) and the recoil pattern (8th).
    ChooseFunction(3, 6);
    ConfirmSelection("Talvex_SelectMacro");
    ChooseFunction(4, 7);
    ConfirmSelection("Talvex_SelectPressureGun");
    ChooseFunction(2, 2);
    ClickWindow(Middle(FrameControl(mainwindow::layout::kApply)));

    const auto buttons = [&] {
        SettingsRecord r = ClearSettingsRecord();
        ReadSettings(SettingsFile(), r);
        return r.profiles[0].buttons;
    };
    ASSERT_TRUE(WaitFor([&] { return buttons()[2].function == 162; })) << Text(SettingsFile()) << gaming_->Output();
    const auto stored = buttons();
    EXPECT_EQ(stored[3].function, 166);
    EXPECT_EQ(stored[3].profileNumber, section);
    EXPECT_EQ(stored[3].body, recorded);
    EXPECT_EQ(stored[4].function, 167);
    EXPECT_EQ(stored[4].profileNumber, 0);
    EXPECT_EQ(stored[4].body, PresetBody(0));

    // The mouse holds exactly the records of these eight buttons.
    SettingsRecord expected = ClearSettingsRecord();
    ReadSettings(SettingsFile(), expected);
    const std::string want = hid_test::Hex(protocol::BuildButtonReport(expected.profiles[0]));
    EXPECT_TRUE(WaitFor([&] { return mouse_.DumpField("buttons") == want; }))
        << "mouse holds " << mouse_.DumpField("buttons") << "\nexpected    " << want;
    // Button 4's block, byte by byte: L Shift down (usage E1), right button
    // down, right button up, no key (L Shift up); each with the delay after
    // it and the mode byte 0x10. Buttons 1 to 3 hold one record each.
    const auto delay = [&](std::size_t entry) {
        const int ms = recorded.events[entry].value;
        return hid_test::Hex(std::vector<std::uint8_t>{static_cast<std::uint8_t>(ms & 0xFF), static_cast<std::uint8_t>(ms >> 8)});
    };
    const std::string macroBlock = "6400E10000000010" + delay(1) + "2402000000000010" + delay(3) +
                                   "A402000000000010" + delay(5) + "64000000000000100000";
    const auto macroBlockOf = [](const std::string& buttons) { return buttons.substr(2 * (1 + 78), 80); };
    EXPECT_EQ(macroBlockOf(mouse_.DumpField("buttons")), macroBlock);

    // Unplugged and plugged in again, the mouse is read back: the
    // assignments keep their macro and pattern, and these their names.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(mouse_.Command("unplug").status, 0);
    EXPECT_TRUE(GamingEnds()) << gaming_->Output();
    // The service sets its flag again once it has read the mouse back.
    ASSERT_TRUE(WriteDeviceFlag(SettingsFile(), 0));
    ASSERT_EQ(mouse_.Command("plug").status, 0);
    ASSERT_TRUE(WaitFor([&] { return Text(SettingsFile()).find("\nDevice=1") != std::string::npos; }, std::chrono::seconds(20)))
        << "the mouse was not read back";
    const auto after = buttons();
    EXPECT_EQ(after[2].function, 162);
    EXPECT_EQ(after[3].function, 166);
    EXPECT_EQ(after[3].profileNumber, section);
    EXPECT_EQ(after[3].body, recorded);
    EXPECT_EQ(after[4].function, 167);
    EXPECT_EQ(after[4].profileNumber, 0);
    EXPECT_EQ(ReadMacroProfile(MacroFile(), section).name, u"Reload");
    EXPECT_EQ(ReadRecoilProfile(root_ + "/config/Talvex/Fennimo/BulletSetting", 0).name, u"VECTOR");
    // Applied again from what was read back, the mouse gets the same bytes.
    ASSERT_EQ(Winmsg({"send", "Talvex_Fennimo_Hid", "1279"}), 0);
    EXPECT_EQ(mouse_.DumpField("buttons"), want);
    EXPECT_EQ(macroBlockOf(mouse_.DumpField("buttons")), macroBlock);
}

}  // namespace
