// The mouse follows the focused program on a real desktop: a private X
// server with openbox, real programs brought to the front by xdotool, and
// the running hid with the virtual mouse. Profile 2 is bound to xterm,
// profile 3 to "Game.exe", a Windows program that a loader-like wrapper runs
// (the executable is the wrapper's, only the command line names the game);
// another window of the wrapper's executable and a window without any bound
// program return the mouse to the active profile. The settings file's
// "Active" and "Current" never change. The same runs inside a Wayland
// compositor (weston in the private X server) with the programs on its
// XWayland display, the focus moved by clicks sent to the compositor.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/ini/ini.h"
#include "service/protocol.h"
#include "store/programs.h"
#include "tests/service/desktop_session.h"

namespace {

using namespace hid_harness;
using namespace std::chrono_literals;

std::string Canonical(const std::string& path) { return std::filesystem::canonical(path).string(); }

// A rectangle of the screen.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// The mouse holds the reports of the profile in `slot`, as the settings
// file has it now.
bool MouseHolds(HidFixture& fixture, int slot) {
    const ProfileRecord p = fixture.Settings().profiles[static_cast<std::size_t>(slot)];
    return fixture.mouse().DumpField("settings") == hid_test::Hex(protocol::BuildSettingsReport(p)) &&
           fixture.mouse().DumpField("buttons") == hid_test::Hex(protocol::BuildButtonReport(p));
}

// Profiles whose reports tell them apart, the first one active.
SettingsRecord DistinctProfiles(int count) {
    SettingsRecord s = DefaultSettingsRecord();
    ValidateSettings(s);
    s.profileCount = count;
    s.activeProfile = 0;
    s.currentProfile = 0;
    const char* names[] = {"Desk", "Term", "Game"};
    for (int i = 0; i < count; ++i) {
        ProfileRecord& p = s.profiles[static_cast<std::size_t>(i)];
        store::SetTextUtf8(p.name, names[i]);
        p.levelValues[0] = 1 + 3 * i;
        p.pollingRate = i;
        p.currentLevel = i;
    }
    return s;
}

class FocusDesktop : public ::testing::Test {
protected:
    // Brings up the desktop whose display the programs and hid use.
    virtual void StartDesktop() {
        ::setenv("DISPLAY", x.Display().c_str(), 1);
        wm = StartOpenbox();
        ASSERT_TRUE(wm);
    }
    // Moves the focus to the windows titled `titles`, one after the other
    // as fast as the desktop takes them.
    virtual void Activate(const std::vector<std::string>& titles) {
        std::vector<std::string> args{"/usr/bin/xdotool"};
        for (const std::string& t : titles) {
            args.push_back("windowactivate");
            args.push_back(windows[t]);
        }
        ASSERT_EQ(RunCommand(args).status, 0);
    }
    // Programs beyond the X11 ones: bound in the settings before the service
    // starts, started after it.
    virtual void BindMorePrograms(SettingsRecord&) {}
    virtual void StartMorePrograms() {}

    void SetUp() override {
        ASSERT_TRUE(fixture.MouseReady());
        ASSERT_FALSE(x.Display().empty());
        StartDesktop();
        if (HasFatalFailure()) return;

        SettingsRecord s = DistinctProfiles(3);
        store::SetPrograms(s.profiles[1], {{Canonical("/usr/bin/xterm"), "XTerm"}});
        store::SetPrograms(s.profiles[2], {{"C:\\Games\\Game.exe", "Game.exe"}});
        BindMorePrograms(s);
        ASSERT_TRUE(WriteSettings(s, fixture.SettingsFile()));
        header = Header();

        // The wrapper stands in for Wine: its own executable runs, and the
        // Windows program is only named on the command line.
        const std::string loader = fixture.Root() + "/loader";
        std::ofstream(loader) << "#!/bin/sh\nexec /usr/bin/xmessage -title GameWin \"$@\"\n";
        std::filesystem::permissions(loader, std::filesystem::perms::owner_all);

        // The log says each switch, so the test can count them.
        ::setenv("FENNIMO_DEBUG", "1", 1);
        fixture.StartHid(true);
        ASSERT_TRUE(fixture.WaitDevice(1)) << fixture.hid()->Output();
        // The service writes the device flag before it watches the focus;
        // programs started earlier could be focused before it looks.
        ASSERT_TRUE(WaitFor([&] { return fixture.hid()->Output().find("focus: watching ") != std::string::npos; }))
            << fixture.hid()->Output();

        programs.push_back(std::make_unique<Process>(std::vector<std::string>{"/usr/bin/xterm", "-T", "TermWin"}));
        programs.push_back(std::make_unique<Process>(std::vector<std::string>{loader, "C:\\Games\\Game.exe"}));
        programs.push_back(
            std::make_unique<Process>(std::vector<std::string>{"/usr/bin/xmessage", "-title", "OtherWin", "plain"}));
        for (const char* title : {"TermWin", "GameWin", "OtherWin"}) {
            windows[title] = WaitForWindow(title);
            ASSERT_FALSE(windows[title].empty()) << title;
        }
        StartMorePrograms();
    }
    void TearDown() override {
        programs.clear();
        wm.reset();
        ::unsetenv("FENNIMO_DEBUG");
        ::unsetenv("WAYLAND_DISPLAY");
    }

    std::string Header() const {
        return platform::ini::GetString(fixture.SettingsFile(), "Setting", "Active", "?") + "/" +
               platform::ini::GetString(fixture.SettingsFile(), "Setting", "Current", "?");
    }

    bool MouseHolds(int slot) { return ::MouseHolds(fixture, slot); }

    // How many profile switches the service has made so far.
    int Switches() {
        const std::string out = fixture.hid()->Output();
        int n = 0;
        for (std::size_t at = out.find(" live\n"); at != std::string::npos; at = out.find(" live\n", at + 1)) ++n;
        return n;
    }

    // Brings `title` to the front and waits until the mouse holds `slot`;
    // says how long it took.
    void FocusAndExpect(const std::string& title, int slot) {
        const auto start = std::chrono::steady_clock::now();
        Activate({title});
        EXPECT_TRUE(WaitFor([&] { return MouseHolds(slot); })) << title << "\n" << fixture.hid()->Output();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        RecordProperty(title + "_ms", static_cast<int>(ms.count()));
        EXPECT_EQ(Header(), header);
    }

    HidFixture fixture;
    XServer x{"1366x768x24", {"-noreset"}};
    std::unique_ptr<Process> wm;
    std::vector<std::unique_ptr<Process>> programs;
    std::map<std::string, std::string> windows;
    std::string header;
};

TEST_F(FocusDesktop, BoundProgramsSwitchTheMouseAndUnboundOnesReturnIt) {
    EXPECT_EQ(header, "0/0");
    FocusAndExpect("TermWin", 1);
    FocusAndExpect("GameWin", 2);
    FocusAndExpect("OtherWin", 0);  // the wrapper's executable alone is no game
    FocusAndExpect("GameWin", 2);
    FocusAndExpect("TermWin", 1);
    FocusAndExpect("OtherWin", 0);
    EXPECT_EQ(fixture.Settings().activeProfile, 0);
    EXPECT_EQ(fixture.Settings().currentProfile, 0);
}

TEST_F(FocusDesktop, ABurstOfActivationsEndsOnTheLastWithOneTransfer) {
    FocusAndExpect("OtherWin", 0);
    const int before = Switches();
    Activate({"GameWin", "TermWin", "OtherWin", "GameWin", "TermWin"});
    EXPECT_TRUE(WaitFor([&] { return MouseHolds(1); })) << fixture.hid()->Output();
    // A later switch must come after anything the burst could still cause.
    FocusAndExpect("OtherWin", 0);
    EXPECT_EQ(Switches() - before, 2) << fixture.hid()->Output();
}

// A level chosen on the mouse while a program's profile is live belongs to
// that profile; the active one keeps its level.
TEST_F(FocusDesktop, LevelChangesGoToTheLiveProfile) {
    FocusAndExpect("GameWin", 2);
    fixture.StartListener();
    // What the start-up read-back left in the active profile.
    const int activeLevel = fixture.Settings().profiles[0].currentLevel;
    ASSERT_EQ(RunCommand({Winmsg(), "send", "Talvex_Fennimo_Hid", "1282"}).output, "3\n");  // slot 2 + 1
    ASSERT_EQ(fixture.mouse().Command("level", {"5"}).status, 0);
    EXPECT_TRUE(WaitFor([&] { return fixture.Settings().profiles[2].currentLevel == 4; }));
    EXPECT_TRUE(WaitFor([&] { return fixture.listener()->HasLine("1286 2 4"); })) << fixture.listener()->Output();
    EXPECT_EQ(fixture.Settings().profiles[0].currentLevel, activeLevel);
    FocusAndExpect("OtherWin", 0);
    EXPECT_TRUE(WaitFor([&] { return fixture.listener()->HasLine("1288 0 0"); })) << fixture.listener()->Output();
    EXPECT_EQ(RunCommand({Winmsg(), "send", "Talvex_Fennimo_Hid", "1282"}).output, "0\n");
    EXPECT_EQ(Header(), header);
}

// The service starts before the X server it is to watch (a session whose
// XWayland comes later), and the server ends and comes back under the same
// name: the service follows the focus on each, and returns the mouse to the
// active profile while no server is there.
class FocusLateServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fixture.MouseReady());
        display = reserved.Display();
        ASSERT_FALSE(display.empty());
        ::setenv("DISPLAY", display.c_str(), 1);
        SettingsRecord s = DistinctProfiles(2);
        store::SetPrograms(s.profiles[1], {{Canonical("/usr/bin/xterm"), "XTerm"}});
        ASSERT_TRUE(WriteSettings(s, fixture.SettingsFile()));
        ::setenv("FENNIMO_DEBUG", "1", 1);
        fixture.StartHid(true);
        ASSERT_TRUE(fixture.WaitDevice(1)) << fixture.hid()->Output();
        ASSERT_TRUE(WaitFor([&] { return Log().find("focus: waiting for the socket of " + display) != std::string::npos; }))
            << Log();
    }
    void TearDown() override {
        term.reset();
        wm.reset();
        server.reset();
        ::unsetenv("FENNIMO_DEBUG");
    }
    std::string Log() { return fixture.hid()->Output(); }

    // The server on the reserved number, a window manager, and a focused
    // xterm.
    void StartSession() {
        reserved.Release();
        server = std::make_unique<Process>(std::vector<std::string>{"/usr/bin/Xvfb", display, "-screen", "0",
                                                                    "1024x768x24", "-nolisten", "tcp", "-noreset"});
        ASSERT_TRUE(WaitFor([] { return RunCommand({"/usr/bin/xprop", "-root"}).status == 0; }));
        wm = StartOpenbox();
        ASSERT_TRUE(wm);
        term = std::make_unique<Process>(std::vector<std::string>{"/usr/bin/xterm", "-T", "TermWin"});
        const std::string id = WaitForWindow("TermWin");
        ASSERT_FALSE(id.empty());
        ASSERT_EQ(RunCommand({"/usr/bin/xdotool", "windowactivate", "--sync", id}).status, 0);
    }
    void EndSession() {
        term.reset();
        wm.reset();
        server->Stop(SIGTERM);
        server.reset();
        ASSERT_TRUE(reserved.Hold());
    }

    HidFixture fixture;
    testsupport::ReservedDisplay reserved;
    std::string display;
    std::unique_ptr<Process> server, wm, term;
};

TEST_F(FocusLateServer, TheServerThatComesLaterIsWatchedAndAgainAfterARestart) {
    StartSession();
    EXPECT_TRUE(WaitFor([&] { return MouseHolds(fixture, 1); })) << Log();
    EndSession();
    EXPECT_TRUE(WaitFor([&] { return MouseHolds(fixture, 0); })) << Log();
    StartSession();
    EXPECT_TRUE(WaitFor([&] { return MouseHolds(fixture, 1); })) << Log();
    EXPECT_NE(Log().find("(connection 2)"), std::string::npos) << Log();
    EXPECT_EQ(fixture.Settings().activeProfile, 0);
    EXPECT_EQ(fixture.Settings().currentProfile, 0);
}

// ---- Wayland ------------------------------------------------------------------

// weston in the private X server, with XWayland for the X11 programs; the
// focus moves by clicks on the compositor's window, as a user's would.
class FocusWayland : public FocusDesktop {
protected:
    void StartDesktop() override {
        const std::string log = fixture.Root() + "/weston.log";
        const std::string socket = "wl-focus-" + std::to_string(::getpid());
        outer = x.Display();
        ::setenv("DISPLAY", outer.c_str(), 1);
        wm = std::make_unique<Process>(std::vector<std::string>{
            "/usr/bin/weston", "--backend=x11-backend.so", "--xwayland", "--socket=" + socket, "--width=1366",
            "--height=768", "--log=" + log});
        // weston names XWayland's display in its log once it listens there;
        // only the whole line counts (a line still being written could give
        // ":1" for ":12", someone else's display).
        std::string display;
        ASSERT_TRUE(WaitFor([&] {
            const std::string text = ReadFile(log);
            const auto at = text.find("xserver listening on display ");
            const auto end = at == std::string::npos ? std::string::npos : text.find('\n', at);
            if (end == std::string::npos) return false;
            display = text.substr(at + 29, end - at - 29);
            return true;
        })) << ReadFile(log);
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
    }

    // Where a window is on the screen: XWayland's root is the output, and
    // weston keeps each X window where it shows it.
    Box Where(const std::string& title) const {
        const std::string info = RunCommand({"/usr/bin/xwininfo", "-name", title}).output;
        auto value = [&](const std::string& key) {
            const auto at = info.find(key);
            return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + key.size());
        };
        return {value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"), value("Height:")};
    }

    // Clicks each window at a point no other program window covers.
    void Activate(const std::vector<std::string>& titles) override {
        for (const std::string& title : titles) {
            const Box target = Where(title);
            std::vector<Box> others;
            for (const auto& [other, id] : windows)
                if (other != title) others.push_back(Where(other));
            int px = -1, py = -1;
            for (int y = target.y + 4; y < target.y + target.h - 4 && px < 0; y += 4)
                for (int x = target.x + 4; x < target.x + target.w - 4; x += 4)
                    if (std::none_of(others.begin(), others.end(), [&](const Box& b) { return b.Contains(x, y); })) {
                        px = x;
                        py = y;
                        break;
                    }
            ASSERT_GE(px, 0) << title << " is covered";
            ASSERT_EQ(RunCommand({"/usr/bin/env", "DISPLAY=" + outer, "/usr/bin/xdotool", "mousemove",
                                  std::to_string(px), std::to_string(py), "click", "1"})
                          .status,
                      0);
        }
    }

    std::string outer;
};

TEST_F(FocusWayland, ProgramsOnXWaylandSwitchTheMouse) {
    FocusAndExpect("TermWin", 1);
    FocusAndExpect("GameWin", 2);
    FocusAndExpect("OtherWin", 0);
    FocusAndExpect("GameWin", 2);
    FocusAndExpect("TermWin", 1);
    EXPECT_EQ(fixture.Settings().activeProfile, 0);
    EXPECT_EQ(fixture.Settings().currentProfile, 0);
    // weston does not list its windows to clients: native ones are out of
    // reach, and the log says so once.
    const std::string log = fixture.hid()->Output();
    const auto first = log.find("native Wayland windows cannot be followed");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("native Wayland windows cannot be followed", first + 1), std::string::npos);
}

// sway with XWayland for the X11 programs and two native Wayland programs:
// copies of one small Qt program under two names, so each is its own
// executable and app id. The native game shares profile 3 with the Windows
// game; the other native program is bound to nothing. The focus moves
// through sway's own commands.
class FocusSway : public FocusDesktop {
protected:
    void StartDesktop() override {
        sway = std::make_unique<SwaySession>();
        ASSERT_FALSE(sway->Display().empty()) << sway->Log();
        ::setenv("DISPLAY", sway->Display().c_str(), 1);
        ::setenv("WAYLAND_DISPLAY", sway->Socket().c_str(), 1);
    }

    void BindMorePrograms(SettingsRecord& s) override {
        const std::string folder = fixture.Root() + "/native";
        std::filesystem::create_directories(folder);
        for (const char* name : {"native-game", "native-notes"})
            std::filesystem::copy_file(std::string(FENNIMO_BINARY_DIR) + "/tests/focus-native-window",
                                       folder + "/" + name);
        store::SetPrograms(s.profiles[2],
                           {{"C:\\Games\\Game.exe", "Game.exe"}, {folder + "/native-game", "native-game"}});
    }

    void StartMorePrograms() override {
        const std::string folder = fixture.Root() + "/native";
        for (const auto& [name, title] : {std::pair{"native-game", "NativeGame"}, {"native-notes", "NativeNotes"}}) {
            programs.push_back(std::make_unique<Process>(
                std::vector<std::string>{"/usr/bin/env", "QT_QPA_PLATFORM=wayland", folder + "/" + name, title}));
            ASSERT_TRUE(sway->WaitForWindow(title)) << title;
        }
    }

    void Activate(const std::vector<std::string>& titles) override {
        for (const std::string& title : titles) {
            const auto r = sway->Msg({"[title=\"^" + title + "$\"] focus"});
            ASSERT_EQ(r.status, 0) << r.output;
        }
    }

    void TearDown() override {
        FocusDesktop::TearDown();
        sway.reset();
    }

    std::unique_ptr<SwaySession> sway;
};

TEST_F(FocusSway, NativeAndXWaylandWindowsSwitchTheMouse) {
    FocusAndExpect("TermWin", 1);      // X11, through XWayland
    FocusAndExpect("NativeGame", 2);   // native, by its app id
    FocusAndExpect("NativeNotes", 0);  // native, bound to nothing
    FocusAndExpect("GameWin", 2);      // the Windows game behind its loader, on XWayland
    // An unbound X11 window whose app id ("xmessage") also names the
    // loader's process: XWayland knows which process it is.
    FocusAndExpect("OtherWin", 0);
    FocusAndExpect("NativeGame", 2);
    FocusAndExpect("TermWin", 1);
    FocusAndExpect("NativeNotes", 0);
    EXPECT_EQ(fixture.Settings().activeProfile, 0);
    EXPECT_EQ(fixture.Settings().currentProfile, 0);
    EXPECT_EQ(fixture.hid()->Output().find("native Wayland windows cannot be followed"), std::string::npos);
}

}  // namespace
