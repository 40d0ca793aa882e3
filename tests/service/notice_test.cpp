// On-screen notices of the running hid, shown by a real notification server
// (dunst) on a private session bus and display: a level change on the mouse
// and a program switching the profile each show a notice, the second
// replaces the first, and nothing is shown when "Show_OSD" is 0. Without a
// session bus the service says once why there are no notices.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ini/ini.h"
#include "store/programs.h"
#include "tests/service/desktop_session.h"

namespace {

using namespace hid_harness;
using namespace std::chrono_literals;

class NoticeDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fixture.MouseReady());
        ASSERT_FALSE(x.Display().empty());
        ::setenv("DISPLAY", x.Display().c_str(), 1);
        bus = std::make_unique<PrivateBus>(fixture.Root());
        ASSERT_FALSE(bus->address().empty());
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);

        // dunst runs a script for every notice it shows: one line per notice,
        // with the id it gave it, so replacing is seen as the same id.
        const std::string script = fixture.Root() + "/seen.sh";
        std::ofstream(script) << "#!/bin/sh\necho \"$DUNST_ID|$DUNST_APP_NAME|$DUNST_SUMMARY|$DUNST_TIMEOUT\" >> \""
                              << Seen() << "\"\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        const std::string rc = fixture.Root() + "/dunstrc";
        std::ofstream(rc) << "[global]\n    font = DejaVu Sans 14\n    width = 360\n    origin = top-right\n"
                             "    offset = 20x20\n    frame_width = 2\n    icon_position = left\n"
                             "    min_icon_size = 32\n    max_icon_size = 32\n    markup = no\n"
                             "[seen]\n    appname = \"Talvex Fennimo\"\n    script = \""
                          << script << "\"\n";
        dunst = std::make_unique<Process>(std::vector<std::string>{"/usr/bin/dunst", "-config", rc});
        // Asked of the bus itself: a question to the notification service
        // before dunst owns its name would start another one by activation.
        ASSERT_TRUE(WaitFor([] {
            return RunCommand({"/usr/bin/dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus",
                               "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                               "string:org.freedesktop.Notifications"})
                       .output.find("true") != std::string::npos;
        })) << dunst->Output();
    }
    void TearDown() override {
        dunst.reset();
        wm.reset();
        programs.clear();
    }

    std::string Seen() const { return fixture.Root() + "/seen.txt"; }
    std::vector<std::string> SeenLines() const {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(Seen()));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    int Displayed() const {
        return std::atoi(RunCommand({"/usr/bin/dunstctl", "count", "displayed"}).output.c_str());
    }

    void WriteSettings(int osd) {
        SettingsRecord s = DefaultSettingsRecord();
        ValidateSettings(s);
        s.onScreenDisplay = osd;
        s.profileCount = 2;
        store::SetTextUtf8(s.profiles[0].name, "Desk");
        store::SetTextUtf8(s.profiles[1].name, "Term");
        s.profiles[0].levelValues[2] = 4;  // 3000 DPI
        store::SetPrograms(s.profiles[1], {{std::filesystem::canonical("/usr/bin/xterm").string(), "XTerm"}});
        ASSERT_TRUE(::WriteSettings(s, fixture.SettingsFile()));
    }

    // openbox and a bound xterm, brought to the front.
    void FocusBoundProgram() {
        wm = StartOpenbox();
        ASSERT_TRUE(wm);
        programs.push_back(std::make_unique<Process>(std::vector<std::string>{"/usr/bin/xterm", "-T", "TermWin"}));
        const std::string id = WaitForWindow("TermWin");
        ASSERT_FALSE(id.empty());
        ASSERT_EQ(RunCommand({"/usr/bin/xdotool", "windowactivate", id}).status, 0);
    }

    // Keeps a picture of the screen when the environment names a folder.
    void Screenshot(const std::string& name) const {
        const char* folder = std::getenv("FENNIMO_SCREENSHOT_DIR");
        if (folder == nullptr || *folder == '\0') return;
        RunCommand({"/usr/bin/import", "-window", "root", std::string(folder) + "/" + name + ".png"});
    }

    HidFixture fixture;
    XServer x{"1366x768x24", {"-noreset"}};
    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<Process> dunst;
    std::unique_ptr<Process> wm;
    std::vector<std::unique_ptr<Process>> programs;
};

TEST_F(NoticeDesktop, LevelAndProgramSwitchShowOneNoticeEachReplacingTheLast) {
    WriteSettings(1);
    fixture.StartHid(true);
    ASSERT_TRUE(fixture.WaitDevice(1));

    ASSERT_EQ(fixture.mouse().Command("level", {"3"}).status, 0);
    ASSERT_TRUE(WaitFor([&] { return SeenLines().size() == 1; })) << fixture.hid()->Output();
    const std::string first = SeenLines()[0];
    EXPECT_NE(first.find("|Talvex Fennimo|Level 3 · 3000 DPI|"), std::string::npos) << first;
    // Gone by itself after a second and a half.
    EXPECT_TRUE(first.ends_with("|1500")) << first;
    EXPECT_EQ(Displayed(), 1);
    Screenshot("notice-level");

    FocusBoundProgram();
    ASSERT_TRUE(WaitFor([&] { return SeenLines().size() == 2; })) << fixture.hid()->Output();
    const std::string second = SeenLines()[1];
    EXPECT_NE(second.find("|Profile 2 · Term|"), std::string::npos) << second;
    // The same notice, replaced: the same id and still one on screen.
    EXPECT_EQ(second.substr(0, second.find('|')), first.substr(0, first.find('|')));
    EXPECT_LE(Displayed(), 1);
    Screenshot("notice-switch");
}

TEST_F(NoticeDesktop, NothingIsShownWhenTheSwitchIsOff) {
    WriteSettings(0);
    fixture.StartHid(true);
    ASSERT_TRUE(fixture.WaitDevice(1));
    Process& gaming = fixture.StartListener();
    ASSERT_EQ(fixture.mouse().Command("level", {"3"}).status, 0);
    ASSERT_TRUE(WaitFor([&] { return gaming.HasLine("1286 0 2"); }));
    // A notice sent with the switch on goes through the same bus after the
    // level change, so dunst would have seen the first one by then.
    ASSERT_TRUE(platform::ini::WriteString(fixture.SettingsFile(), "Setting", "Show_OSD", "1"));
    ASSERT_EQ(fixture.Send(1279).status, 0);
    ASSERT_EQ(fixture.mouse().Command("level", {"5"}).status, 0);
    ASSERT_TRUE(WaitFor([&] { return SeenLines().size() == 1; }));
    EXPECT_NE(SeenLines()[0].find("Level 5"), std::string::npos) << SeenLines()[0];
}

// Without a session bus: no notice, one line in the log.
TEST(NoticeWithoutBus, SaysOnceWhyThereAreNoNotices) {
    HidFixture fixture;
    ASSERT_TRUE(fixture.MouseReady());
    fixture.StartHid(true);
    ASSERT_TRUE(fixture.WaitDevice(1));
    Process& gaming = fixture.StartListener();
    for (const char* level : {"2", "4", "6"}) {
        ASSERT_EQ(fixture.mouse().Command("level", {level}).status, 0);
        const int stored = std::atoi(level) - 1;
        ASSERT_TRUE(WaitFor([&] { return gaming.HasLine("1286 0 " + std::to_string(stored)); }));
    }
    const std::string log = fixture.hid()->Output();
    const auto first = log.find("no on-screen notices: no session bus");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("no on-screen notices", first + 1), std::string::npos) << log;
}

}  // namespace
