// The hid program as a whole, with a virtual mouse: start, apply, level
// changes, device changes, reset, single instance, end, and its behaviour
// with a misbehaving mouse or peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/ini/ini.h"
#include "service/protocol.h"
#include "tests/service/hid_harness.h"

namespace {

using namespace hid_harness;
using namespace std::chrono_literals;

std::string Hex(const std::uint8_t* bytes, std::size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
    }
    return text;
}

std::string DumpField(const std::string& dump, const std::string& name) {
    const auto at = dump.find(name + ": ");
    if (at == std::string::npos) return {};
    const auto start = at + name.size() + 2;
    return dump.substr(start, dump.find('\n', start) - start);
}

int Resets(const HidFixture& f) { return std::atoi(DumpField(f.mouse().Command("dump").output, "resets").c_str()); }

TEST(HidProgram, FirstStartCreatesSettingsReadsBackAndOpensGaming) {
    HidFixture f;
    ASSERT_TRUE(f.MouseReady());
    f.StartHid();
    ASSERT_TRUE(f.WaitDevice(1));
    const auto file = platform::ini::File::Load(f.SettingsFile());
    EXPECT_TRUE(file.HasSection("Setting"));
    for (int n = 0; n < kProfileSlots; ++n) EXPECT_TRUE(file.HasSection(ProfileSectionName(n, false))) << n;
    EXPECT_TRUE(WaitFor([&] { return ReadFile(f.GamingMarker()) == "started\n"; }));
    // The desktop values of the active profile were stored as well.
    EXPECT_TRUE(WaitFor([&] {
        return platform::ini::GetString(f.Root() + "/config/Talvex/Fennimo/DesktopMouse", "Control Panel\\Mouse",
                                        "DoubleClickSpeed", "?") == "680";
    }));
}

TEST(HidProgram, ReadBackTellsAnOpenGamingAndDoesNotStartAnother) {
    HidFixture f;
    ASSERT_TRUE(f.MouseReady());
    Process& listener = f.StartListener();
    f.StartHid();
    ASSERT_TRUE(f.WaitDevice(1));
    EXPECT_TRUE(WaitFor([&] { return listener.HasLine("1285 0 0"); }));
    // Once hid answers, its start is over: it either started Gaming during
    // it or never will.
    ASSERT_TRUE(f.Barrier());
    EXPECT_FALSE(fs::exists(f.GamingMarker()));
}

TEST(HidProgram, ApplyWritesTheNewActiveProfileIntoTheMouse) {
    HidFixture f;
    ASSERT_TRUE(f.MouseReady());
    f.StartHid();
    ASSERT_TRUE(f.WaitDevice(1));

    // The configuration program's part: a new active profile with other
    // levels, a macro on button 2 and a recoil pattern on button 3.
    SettingsRecord s = f.Settings();
    s.activeProfile = 1;
    s.currentProfile = 1;
    ProfileRecord& p = s.profiles[1];
    p.levelValues[2] = 4;
    p.pollingRate = 1;
    p.currentLevel = 2;
    ButtonRecord& macro = p.buttons[1];
    macro.function = kFunctionMacro;
    macro.body.events[0] = {4, 0, 1};
    macro.body.events[1] = {kMacroCodeDelay, 0, 50};
    macro.body.events[2] = {4, 0, 0};
    macro.eventCount = 3;
    ButtonRecord& recoil = p.buttons[2];
    recoil.function = kFunctionRecoil;
    recoil.body.events[0] = {kMacroCodePull, 0, (50 << 8) | 6};
    recoil.body.events[1] = {kMacroCodeDelay, 0, 90};
    recoil.body.events[2] = {kMacroCodePull, 0, (52 << 8) | 4};
    recoil.eventCount = 3;
    ASSERT_TRUE(WriteSettings(s, f.SettingsFile()));
    const ProfileRecord expected = f.Settings().profiles[1];

    const auto sent = f.Send(1279);
    EXPECT_EQ(sent.status, 0);
    EXPECT_EQ(sent.output, "1\n");  // the mouse took them
    const std::string dump = f.mouse().Command("dump").output;
    const auto settingsReport = protocol::BuildSettingsReport(expected);
    const auto buttonReport = protocol::BuildButtonReport(expected);
    EXPECT_EQ(DumpField(dump, "settings"), Hex(settingsReport.data(), settingsReport.size()));
    EXPECT_EQ(DumpField(dump, "buttons"), Hex(buttonReport.data(), buttonReport.size()));
}

// What a user made reaches the mouse as made and comes back from it after
// an unplug and plug: a recoil shot that pulls only sideways (its pull
// step's value is 0) and a macro with Shift held over a right click. The
// records are written out here byte by byte, as the mouse must get them.
TEST(HidProgram, PatternsReachTheMouseAsMadeAndSurviveAReplug) {
    HidFixture f;
    ASSERT_TRUE(f.MouseReady());
    Process& listener = f.StartListener();
    f.StartHid();
    ASSERT_TRUE(f.WaitDevice(1));

    SettingsRecord s = f.Settings();
    ProfileRecord& p = s.profiles[static_cast<std::size_t>(s.activeProfile)];
    // Button 4: L Shift (key 0x83) down, 335 ms, right button down, 1 ms,
    // right button up, 20 ms, L Shift up.
    ButtonRecord& macro = p.buttons[3];
    macro.function = kFunctionMacro;
    macro.profileNumber = 3;
    macro.body = MacroBody{};
    const MacroEvent shiftClick[] = {{0x83, 0, 1}, {kMacroCodeDelay, 0, 335}, {2, 0, 1}, {kMacroCodeDelay, 0, 1},
                                     {2, 0, 0},    {kMacroCodeDelay, 0, 20},  {0x83, 0, 0}};
    std::copy(std::begin(shiftClick), std::end(shiftClick), macro.body.events.begin());
    macro.eventCount = 7;
    macro.repeatType = macro.repeatCount = 0;
    // Button 5: the first preset edited to one shot of 100 ms, pull-down 0,
    // sideways -50 (fire code 2).
    ButtonRecord& recoil = p.buttons[4];
    recoil.function = kFunctionRecoil;
    recoil.profileNumber = 0;
    recoil.body = MacroBody{};
    const MacroEvent shot[] = {{2, 0, 1}, {kMacroCodeDelay, 0, 1}, {2, 0, 0}, {kMacroCodeDelay, 0, 100}, {kMacroCodePull, 0, 0}};
    std::copy(std::begin(shot), std::end(shot), recoil.body.events.begin());
    recoil.eventCount = 5;
    recoil.repeatType = recoil.repeatCount = 0;
    ASSERT_TRUE(WriteSettings(s, f.SettingsFile()));
    EXPECT_EQ(f.Send(1279).output, "1\n");

    // Buttons 1..3 keep one record each (offsets 48, 58, 68); the macro's
    // four records start at 78, the shot's three at 118.
    const std::string macroRecords = "6400E100000000104F01"  // L Shift down (usage E1), 335 ms
                                     "24020000000000100100"  // right down, 1 ms
                                     "A4020000000000101400"  // right up (its own mask), 20 ms
                                     "64000000000000100000"; // no key: L Shift up
    const std::string shotRecords = "25010000000000100100"  // fire down, 1 ms
                                    "A5010000000000106400"  // fire up, 100 ms
                                    "C5CE0001000000100000"; // 50 to the left, nothing down, fire code 2 - 1
    const auto blocks = [&](const std::string& buttons) {
        // The report as hex: id, eight offsets, then the record area.
        const auto at = [&](std::size_t offset, std::size_t records) {
            return buttons.substr(2 * (1 + offset), 20 * records);
        };
        return at(78, 4) + "|" + at(118, 3) + "|" + buttons.substr(2, 32);
    };
    const std::string want = macroRecords + "|" + shotRecords + "|" +
                             "30003A004400" "4E00" "7600" "9400" "9E00" "A800";  // offsets 48 58 68 78 118 148 158 168
    const std::string applied = DumpField(f.mouse().Command("dump").output, "buttons");
    EXPECT_EQ(blocks(applied), want);

    // Unplugged and plugged in again, the mouse is read back: both buttons
    // keep their function, their body and their number.
    ASSERT_TRUE(f.WaitPastReadBackGuard());
    ASSERT_EQ(f.mouse().Command("unplug").status, 0);
    ASSERT_TRUE(WaitFor([&] { return listener.HasLine("2325 2327 0"); }));
    ASSERT_TRUE(WriteDeviceFlag(f.SettingsFile(), 0));
    ASSERT_EQ(f.mouse().Command("plug").status, 0);
    ASSERT_TRUE(f.WaitDevice(1));
    const ProfileRecord back = f.Settings().profiles[static_cast<std::size_t>(s.activeProfile)];
    EXPECT_EQ(back.buttons[3].function, kFunctionMacro);
    EXPECT_EQ(back.buttons[3].profileNumber, 3);
    EXPECT_EQ(back.buttons[3].body, macro.body);
    EXPECT_EQ(back.buttons[4].function, kFunctionRecoil);
    EXPECT_EQ(back.buttons[4].profileNumber, 0);
    EXPECT_EQ(back.buttons[4].body, recoil.body);
    // Applied again from what was read back, the mouse gets the same bytes.
    EXPECT_EQ(f.Send(1279).output, "1\n");
    EXPECT_EQ(blocks(DumpField(f.mouse().Command("dump").output, "buttons")), want);
}

struct LevelCase {
    const char* name;
    bool gamingOpen;
};

TEST(HidProgram, LevelChosenOnTheMouseIsStoredAndReported) {
    for (const LevelCase c : {LevelCase{"gaming_open", true}, LevelCase{"gaming_closed", false}}) {
        SCOPED_TRACE(c.name);
        HidFixture f;
        ASSERT_TRUE(f.MouseReady());
        SettingsRecord s = DefaultSettingsRecord();
        ValidateSettings(s);
        s.activeProfile = 1;
        ASSERT_TRUE(WriteSettings(s, f.SettingsFile()));
        Process* listener = c.gamingOpen ? &f.StartListener() : nullptr;
        f.StartHid();
        ASSERT_TRUE(f.WaitDevice(1));
        const int section = f.Settings().sectionNumbers[1];
        ASSERT_EQ(f.mouse().Command("level", {"3"}).status, 0);
        EXPECT_TRUE(WaitFor([&] {
            return platform::ini::GetInt(f.SettingsFile(), ProfileSectionName(section, false), "DPI_Cur", -9) == 2;
        }));
        if (listener != nullptr) {
            EXPECT_TRUE(WaitFor([&] { return listener->HasLine("1286 1 2"); }));
        }
    }
}

TEST(HidProgram, UnplugTellsGamingAndPlugReadsTheMouseAgain) {
    HidFixture f;
    ASSERT_TRUE(f.MouseReady());
    Process& listener = f.StartListener();
    f.StartHid();
    ASSERT_TRUE(f.WaitDevice(1));
    // A device change within a second of a read-back counts as success
    // without asking the mouse, so the unplug comes later.
    ASSERT_TRUE(f.WaitPastReadBackGuard());
    ASSERT_EQ(f.mouse().Command("unplug").status, 0);
    EXPECT_TRUE(WaitFor([&] { return listener.HasLine("2325 2327 0"); }));
    EXPECT_EQ(f.DeviceFlag(), 1);  // a failed read-back leaves the flag alone
    ASSERT_TRUE(WriteDeviceFlag(f.SettingsFile(), 0));
    ASSERT_EQ(f.mouse().Command("plug").status, 0);
    EXPECT_TRUE(f.WaitDevice(1));
    const std::string lines = listener.Output();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n') >= 3, true) << lines;
    EXPECT_NE(lines.rfind("1285 0 0"), lines.find("1285 0 0")) << lines;
}

TEST(HidProgram, ResetMessageSendsOneResetReport) {
    HidFixture f;
    ASSERT_TRUE(f.MouseReady());
    f.StartHid();
    ASSERT_TRUE(f.WaitDevice(1));
    const int before = Resets(f);
    EXPECT_EQ(f.Send(1281).output, "0\n");
    EXPECT_EQ(Resets(f), before + 1);
}

TEST(HidProgram, SecondInstanceEndsAtOnceAndTheFirstCarriesOn) {
    HidFixture f;
    ASSERT_TRUE(f.MouseReady());
    Process& first = f.StartHid();
    ASSERT_TRUE(f.WaitDevice(1));
    Process second({f.ProgramFolder() + "hid"});
    const int status = second.Wait(5s);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(first.Running());
    const int before = Resets(f);
    EXPECT_EQ(f.Send(1281).output, "0\n");
    EXPECT_EQ(Resets(f), before + 1);
}

TEST(HidProgram, EndingTellsGaming) {
    HidFixture f;
    ASSERT_TRUE(f.MouseReady());
    Process& listener = f.StartListener();
    Process& hid = f.StartHid();
    ASSERT_TRUE(f.WaitDevice(1));
    const int status = hid.Stop(SIGTERM);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(WaitFor([&] { return listener.HasLine("273 4294967295 0"); }));
    // The name is free again for the next start.
    EXPECT_NE(RunCommand({Winmsg(), "find", "Talvex_Fennimo_Hid"}).status, 0);
}

TEST(HidProgram, StartsAndAnswersWithoutAMouse) {
    HidFixture f({"--unplugged"});
    ASSERT_TRUE(f.MouseReady());
    Process& hid = f.StartHid();
    ASSERT_TRUE(f.WaitDevice(0));
    EXPECT_EQ(f.Send(1279).output, "0\n");
    EXPECT_TRUE(hid.Running());
    EXPECT_FALSE(fs::exists(f.GamingMarker()));
}

TEST(HidProgram, DebugLogKeepsOneMessageALine) {
    HidFixture f({"--unplugged"});
    ASSERT_TRUE(f.MouseReady());
    ::setenv("FENNIMO_DEBUG", "1", 1);
    Process& hid = f.StartHid(true);
    ::unsetenv("FENNIMO_DEBUG");
    ASSERT_TRUE(f.WaitDevice(0));
    // Something more to log after the start.
    EXPECT_EQ(f.Send(1279).output, "0\n");
    hid.Stop();
    EXPECT_TRUE(hid.HasLine("OnCreate over")) << hid.Output();
}

// ---- Faults -------------------------------------------------------------------

struct FaultCase {
    const char* name;
    std::vector<std::string> mouseOptions;
    const char* applied;  // the apply request's answer: 1 when the mouse took the settings
};

TEST(HidProgramFaults, AMisbehavingMouseNeverStopsTheService) {
    const FaultCase cases[] = {
        {"garbage_answers", {"--garbage-gets", "1000"}, "1\n"},
        {"hanging_transfers", {"--slow-ms", "2500"}, "1\n"},  // late, but answered
        {"vanishing_mid_transfer", {"--unplug-on-transfer", "1"}, "0\n"},
        {"failing_sets", {"--fail-settings-sets", "1000"}, "0\n"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        HidFixture f(c.mouseOptions);
        ASSERT_TRUE(f.MouseReady());
        Process& hid = f.StartHid();
        ASSERT_TRUE(WaitFor([&] { return f.DeviceFlag() >= 0; }, 30s));
        EXPECT_EQ(f.Send(1279).output, c.applied);
        f.mouse().Command("level", {"2"});
        f.mouse().Command("unplug");
        f.mouse().Command("plug");
        EXPECT_EQ(f.Send(1281).output, "0\n");
        EXPECT_TRUE(hid.Running());
        const int status = hid.Stop(SIGTERM);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST(HidProgramFaults, MalformedFramesOnItsSocketChangeNothing) {
    HidFixture f;
    ASSERT_TRUE(f.MouseReady());
    Process& listener = f.StartListener();
    Process& hid = f.StartHid();
    ASSERT_TRUE(f.WaitDevice(1));
    ASSERT_TRUE(WaitFor([&] { return listener.HasLine("1285 0 0"); }));
    // The start is over (the flag, the desktop values): nothing more of it
    // can land in the snapshots below.
    ASSERT_TRUE(f.Barrier());
    const std::string settingsBefore = ReadFile(f.SettingsFile());
    const std::string dumpBefore = f.mouse().Command("dump").output;
    const std::string linesBefore = listener.Output();

    std::string socketPath;
    for (const auto& entry : fs::directory_iterator(f.RuntimeFolder()))
        if (entry.is_socket() && entry.path().filename().string().find("Hid") != std::string::npos)
            socketPath = entry.path();
    ASSERT_FALSE(socketPath.empty());

    std::mt19937 random(42);
    for (int i = 0; i < 300; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            std::vector<std::uint8_t> junk(1 + random() % 200);
            for (auto& b : junk) b = static_cast<std::uint8_t>(random());
            [[maybe_unused]] const auto n = ::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL);
        }
        ::close(fd);
    }
    // hid takes connections in the order they came: once it answers this
    // one, it has read every frame above, and whatever they made it post
    // to Gaming was posted.
    EXPECT_EQ(f.Send(1281).output, "0\n");  // still answering
    EXPECT_TRUE(hid.Running());
    // And Gaming has read what hid posted before a post of the test's own.
    ASSERT_EQ(RunCommand({Winmsg(), "post", "Talvex Fennimo", "1044"}).status, 0);
    ASSERT_TRUE(WaitFor([&] { return listener.HasLine("1044 0 0"); }));
    EXPECT_EQ(ReadFile(f.SettingsFile()), settingsBefore);
    EXPECT_EQ(DumpField(f.mouse().Command("dump").output, "settings"), DumpField(dumpBefore, "settings"));
    EXPECT_EQ(listener.Output(), linesBefore + "1044 0 0\n");
}

}  // namespace
