// Programs bound to profiles: which running process is which stored program
// (its executable, or a Windows program's name on a loader's command line),
// one profile per program, and the processes as a /proc tree shows them.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process/process.h"
#include "store/programs.h"
#include "tests/store/temp_dir.h"

using store::ProcessImage;
using store::ProgramEntry;
using store_test::TempDir;
using store_test::WriteText;

namespace {

// A kernel command line from its arguments.
std::string Raw(const std::vector<std::string>& args) {
    std::string raw;
    for (const std::string& a : args) raw += a + '\0';
    return raw;
}

TEST(CommandLine, SplitsAtZeroBytes) {
    struct Case {
        std::string raw;
        std::vector<std::string> args;
    } cases[] = {
        {Raw({"/usr/bin/xterm", "-e", "top"}), {"/usr/bin/xterm", "-e", "top"}},
        {"", {}},
        {std::string("a\0\0b\0", 5), {"a", "", "b"}},
        {"no terminator", {"no terminator"}},  // a process that rewrote its title
        {std::string("C:\\Games\\Game.exe\0", 18), {"C:\\Games\\Game.exe"}},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::SplitCommandLine(c.raw), c.args) << c.raw;
}

TEST(Programs, ProcessMatchesByExecutableOrWindowsNameOnTheCommandLine) {
    const ProcessImage xterm{"/usr/bin/xterm", {"xterm"}};
    const ProcessImage wine{"/usr/lib/wine/wine64-preloader", {"C:\\Games\\Pinball\\GAME.EXE", "-windowed"}};
    const ProcessImage proton{"/usr/bin/python3",
                              {"python3", "/steam/Proton/proton", "waitforexitandrun", "/games/pinball/Game.exe"}};
    const ProcessImage manPage{"/usr/bin/man", {"man", "xterm"}};
    const ProcessImage otherGame{"/usr/lib/wine/wine64-preloader", {"C:\\Games\\NotGame.exe"}};
    struct Case {
        ProgramEntry entry;
        ProcessImage process;
        bool matches;
    } cases[] = {
        {{"/usr/bin/xterm", "xterm"}, xterm, true},
        {{"/usr/bin/xterm", "XTerm"}, manPage, false},       // a native name is not looked for in arguments
        {{"/usr/bin/xclock", "xclock"}, xterm, false},
        {{"C:\\Games\\Pinball\\GAME.EXE", "Game.exe"}, wine, true},   // case-insensitive name
        {{"", "game.exe"}, proton, true},
        {{"", "Game.exe"}, otherGame, false},                // "NotGame.exe" is another program
        {{"", "Game.exe"}, xterm, false},
        {{"", ""}, ProcessImage{"", {""}}, false},           // an empty place matches nothing
        {{"/usr/lib/wine/wine64-preloader", ""}, wine, true},  // a bound loader is the loader
    };
    for (const Case& c : cases)
        EXPECT_EQ(store::MatchesProgram(c.entry, c.process), c.matches) << c.entry.path << " / " << c.entry.name;
}

TEST(Programs, BindingKeepsAWindowsProgramByItsNameNotByTheLoader) {
    const ProcessImage wine{"/usr/lib/wine/wine64-preloader", {"C:\\Games\\Game.exe"}};
    const ProgramEntry game = store::EntryForProcess(wine, "game.exe");
    EXPECT_EQ(game, (ProgramEntry{"C:\\Games\\Game.exe", "Game.exe"}));
    // Another Windows program through the same loader is not the game.
    EXPECT_FALSE(store::MatchesProgram(game, {"/usr/lib/wine/wine64-preloader", {"C:\\Other\\Tool.exe"}}));

    EXPECT_EQ(store::EntryForProcess({"/usr/bin/xterm", {"xterm"}}, "XTerm"), (ProgramEntry{"/usr/bin/xterm", "XTerm"}));
    EXPECT_EQ(store::EntryForProcess({"/usr/bin/xterm", {"xterm"}}, ""), (ProgramEntry{"/usr/bin/xterm", "xterm"}));
}

TEST(Programs, RunningProgramsAreListedOncePerProgramByName) {
    // Two xterms, and the game running as two processes of its loader.
    const std::vector<store::RunningProcess> processes = {
        {10, "xterm", {"/usr/bin/xterm", {"xterm"}}},
        {11, "wine64-preloade", {"/usr/lib/wine/wine64-preloader", {"C:\\Games\\Game.exe"}}},
        {12, "xterm", {"/usr/bin/xterm", {"xterm", "-e", "top"}}},
        {13, "wine64-preloade", {"/usr/lib/wine/wine64-preloader", {"C:\\Games\\GAME.EXE", "-windowed"}}},
        {14, "Xclock", {"/usr/bin/xclock", {"xclock"}}},
    };
    const std::vector<ProgramEntry> expected = {
        {"C:\\Games\\Game.exe", "Game.exe"}, {"/usr/bin/xclock", "Xclock"}, {"/usr/bin/xterm", "xterm"}};
    EXPECT_EQ(store::DistinctPrograms(processes), expected);
}

// Settings with three profiles in use; profile 2 (slot 1) holds xterm and
// profile 3 (slot 2) the game.
SettingsRecord Bound() {
    SettingsRecord s = DefaultSettingsRecord();
    s.profileCount = 3;
    store::SetPrograms(s.profiles[1], {{"/usr/bin/xterm", "xterm"}});
    store::SetPrograms(s.profiles[2], {{"/usr/bin/xclock", "xclock"}, {"C:\\Games\\Game.exe", "Game.exe"}});
    return s;
}

TEST(Programs, SlotOfProcessLooksOnlyAtProfilesInUse) {
    SettingsRecord s = Bound();
    EXPECT_EQ(store::SlotOfProcess(s, {"/usr/bin/xterm", {"xterm"}}), 1);
    EXPECT_EQ(store::SlotOfProcess(s, {"/usr/bin/wine", {"wine", "game.EXE"}}), 2);
    EXPECT_EQ(store::SlotOfProcess(s, {"/usr/bin/xeyes", {"xeyes"}}), -1);
    // A profile beyond the count keeps its record but binds nothing.
    store::SetPrograms(s.profiles[4], {{"/usr/bin/xeyes", "xeyes"}});
    EXPECT_EQ(store::SlotOfProcess(s, {"/usr/bin/xeyes", {"xeyes"}}), -1);
}

// A native Wayland window names its program only by its app id.
TEST(Programs, AnAppIdNamesTheProcessByExecutableOrProcessName) {
    const store::RunningProcess viewer{7, "image-viewer", {"/opt/viewer/bin/image-viewer", {"image-viewer"}}};
    // The kernel keeps 15 bytes of a process name.
    const store::RunningProcess longName{8, "averylongprogra", {"/usr/bin/python3.11", {"python3", "app.py"}}};
    const struct {
        const char* appId;
        const store::RunningProcess& process;
        bool names;
    } cases[] = {
        {"image-viewer", viewer, true},
        {"Image-Viewer", viewer, true},              // any letter case
        {"org.example.image-viewer", viewer, true},  // reverse-domain: its last part
        {"org.example.viewer", viewer, false},
        {"image-viewer.desktop.x", viewer, false},
        {"image", viewer, false},                    // no prefix of a name
        {"", viewer, false},
        {".image-viewer", viewer, false},            // a name, not a domain
        {"averylongprogramname", longName, true},    // as far as the kernel keeps it
        {"averylongprogr", longName, false},
        {"python3.11", longName, true},              // the executable's whole file name
        {"python3.12", longName, false},
    };
    for (const auto& c : cases) EXPECT_EQ(store::AppIdNamesProcess(c.appId, c.process), c.names) << c.appId;
}

TEST(Programs, AnAppIdPrefersTheProcessWhoseProgramIsBound) {
    const SettingsRecord s = Bound();
    const std::vector<store::RunningProcess> running{
        {10, "xterm", {"/usr/local/bin/xterm", {"xterm"}}},  // another xterm, not the bound one
        {20, "xterm", {"/usr/bin/xterm", {"xterm"}}},
        {30, "xeyes", {"/usr/bin/xeyes", {"xeyes"}}},
    };
    EXPECT_EQ(store::ProcessOfAppId(s, "XTerm", running), 20);
    EXPECT_EQ(store::ProcessOfAppId(s, "xeyes", running), 30);  // unbound: the first it names
    EXPECT_EQ(store::ProcessOfAppId(s, "xclock", running), 0);
    EXPECT_EQ(store::ProcessOfAppId(s, "xterm", {running[0]}), 10);
}

// X11 windows are announced by XWayland and by the compositor; native ones
// only by the compositor, while XWayland's active window becomes none. The
// two reports of one activation come in either order.
TEST(Programs, TheLastActivatedWindowIsXWaylandsWhileItNamesOne) {
    using S = store::FocusSources;
    const struct {
        const char* what;
        std::vector<std::pair<S::Source, int>> reports;
        int focused;
    } cases[] = {
        {"nothing yet", {}, 0},
        {"an X11 window", {{S::kX11, 11}}, 11},
        {"a native window, XWayland first", {{S::kX11, 11}, {S::kX11, 0}, {S::kWayland, 22}}, 22},
        {"a native window, compositor first", {{S::kX11, 11}, {S::kWayland, 22}, {S::kX11, 0}}, 22},
        {"an unknown native window", {{S::kWayland, 22}, {S::kX11, 0}, {S::kWayland, 0}}, 0},
        {"an X11 window after a native one", {{S::kWayland, 22}, {S::kX11, 11}}, 11},
        {"...whose app id names nothing", {{S::kWayland, 22}, {S::kX11, 11}, {S::kWayland, 0}}, 11},
        {"...whose app id names another process", {{S::kWayland, 22}, {S::kWayland, 33}, {S::kX11, 11}}, 11},
        {"an X11 window of unknown program", {{S::kWayland, 22}, {S::kX11, 0}, {S::kWayland, 44}}, 44},
        {"a native window after another", {{S::kWayland, 22}, {S::kWayland, 33}}, 33},
    };
    for (const auto& c : cases) {
        S sources;
        for (const auto& [source, pid] : c.reports) sources.Report(source, pid);
        EXPECT_EQ(sources.FocusedPid(), c.focused) << c.what;
    }
}

TEST(Programs, StoringAListMovesItsProgramsAwayFromOtherProfiles) {
    SettingsRecord s = Bound();
    // Slot 0 takes the game (by another spelling) and xeyes: slot 2 loses
    // the game and keeps xclock in the first place; slot 1 is untouched.
    const std::vector<int> changed =
        store::StoreProgramList(s, 0, {{"/usr/bin/xeyes", "xeyes"}, {"D:\\game.exe", "GAME.exe"}});
    EXPECT_EQ(changed, std::vector<int>{2});
    EXPECT_EQ(store::ProgramsOf(s.profiles[0]),
              (std::vector<ProgramEntry>{{"/usr/bin/xeyes", "xeyes"}, {"D:\\game.exe", "GAME.exe"}}));
    EXPECT_EQ(store::ProgramsOf(s.profiles[2]), (std::vector<ProgramEntry>{{"/usr/bin/xclock", "xclock"}}));
    EXPECT_TRUE(store::TextView(s.profiles[2].programPaths[1]).empty());
    EXPECT_EQ(store::ProgramsOf(s.profiles[1]), (std::vector<ProgramEntry>{{"/usr/bin/xterm", "xterm"}}));
    EXPECT_EQ(store::SlotHoldingProgram(s, {"/usr/bin/xterm", "x"}, 0), 1);
    EXPECT_EQ(store::SlotHoldingProgram(s, {"/usr/bin/xterm", "x"}, 1), -1);

    // More than eight are cut to eight.
    std::vector<ProgramEntry> many;
    for (int i = 0; i < 10; ++i) many.push_back({"/bin/p" + std::to_string(i), "p" + std::to_string(i)});
    store::StoreProgramList(s, 1, many);
    EXPECT_EQ(store::ProgramsOf(s.profiles[1]).size(), 8u);
    EXPECT_EQ(store::ProgramsOf(s.profiles[1]).back().name, "p7");
}

TEST(Programs, ProgramsSurviveTheSettingsFile) {
    TempDir dir;
    SettingsRecord s = Bound();
    ASSERT_TRUE(WriteSettings(s, dir.File("Fennimo")));
    SettingsRecord back = DefaultSettingsRecord();
    ReadSettings(dir.File("Fennimo"), back);
    EXPECT_EQ(store::ProgramsOf(back.profiles[2]), store::ProgramsOf(s.profiles[2]));
    const std::string text = store_test::ReadText(dir.File("Fennimo"));
    EXPECT_NE(text.find("ExeName1=Game.exe"), std::string::npos) << text;
}

// ---- /proc ------------------------------------------------------------------

// A folder laid out like /proc: <pid>/exe (a link), <pid>/cmdline, <pid>/comm.
class FakeProc : public ::testing::Test {
protected:
    void Process(int pid, const std::string& exe, const std::vector<std::string>& args, const std::string& comm) {
        const std::string folder = dir.File(std::to_string(pid));
        std::filesystem::create_directories(folder);
        if (!exe.empty()) std::filesystem::create_symlink(exe, folder + "/exe");
        WriteText(folder + "/cmdline", Raw(args));
        WriteText(folder + "/comm", comm + "\n");
    }
    TempDir dir;
};

TEST_F(FakeProc, ReadsExecutableAndCommandLine) {
    Process(41, "/usr/bin/xterm", {"xterm", "-T", "two words"}, "xterm");
    Process(42, "/opt/game/bin (deleted)", {"bin"}, "bin");  // replaced while running
    Process(43, "", {}, "kworker/0:1");                       // a kernel thread
    const auto xterm = platform::ReadProcessImage(41, dir.path());
    ASSERT_TRUE(xterm);
    EXPECT_EQ(xterm->exe, "/usr/bin/xterm");
    EXPECT_EQ(xterm->args, (std::vector<std::string>{"xterm", "-T", "two words"}));
    EXPECT_EQ(platform::ReadProcessImage(42, dir.path())->exe, "/opt/game/bin");
    EXPECT_EQ(platform::ReadProcessImage(43, dir.path())->exe, "");
    EXPECT_FALSE(platform::ReadProcessImage(44, dir.path()));  // gone
    EXPECT_FALSE(platform::ReadProcessImage(0, dir.path()));
}

TEST_F(FakeProc, TheGameBehindTheLoaderIsFoundForItsPid) {
    Process(100, "/usr/bin/xterm", {"xterm"}, "xterm");
    Process(200, "/usr/lib/wine/wine64-preloader", {"C:\\Games\\Game.exe"}, "Game.exe");
    Process(300, "/usr/bin/xclock", {"xclock"}, "xclock");
    SettingsRecord s = Bound();
    store::SetPrograms(s.profiles[2], {{"C:\\Games\\Game.exe", "Game.exe"}});
    const int want[] = {1, 2, -1};
    const int pids[] = {100, 200, 300};
    for (int i = 0; i < 3; ++i) {
        const auto image = platform::ReadProcessImage(pids[i], dir.path());
        ASSERT_TRUE(image);
        EXPECT_EQ(store::SlotOfProcess(s, *image), want[i]) << pids[i];
    }
}

TEST_F(FakeProc, UserProcessesListsTheUsersProgramsInPidOrder) {
    Process(300, "/usr/bin/xclock", {"xclock"}, "xclock");
    Process(20, "/usr/bin/xterm", {"xterm"}, "xterm");
    Process(43, "", {}, "kworker/0:1");
    std::filesystem::create_directories(dir.File("self"));
    const auto list = platform::UserProcesses(::getuid(), dir.path());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].pid, 20);
    EXPECT_EQ(list[0].name, "xterm");
    EXPECT_EQ(list[1].image.exe, "/usr/bin/xclock");
    EXPECT_TRUE(platform::UserProcesses(::getuid() + 1, dir.path()).empty());
}

}  // namespace
