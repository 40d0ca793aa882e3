// fennimoctl against the real hid and the virtual mouse: what the read
// commands print (plain and --json), that a change reaches the mouse's
// settings report exactly as the file holds it, that bad input is refused
// with its range and changes nothing, that a running Gaming with unapplied
// edits is not overwritten, and import/export with the configuration files.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "apps/fennimoctl/ctl.h"
#include "platform/ini/ini.h"
#include "service/messages.h"
#include "service/protocol.h"
#include "tests/service/hid_harness.h"

namespace {

using namespace hid_harness;
using namespace std::chrono_literals;

// The path of the built fennimoctl; the directory macro is joined without a separator, so it has
// to end with one.
std::string CtlProgram() { return std::string(FENNIMO_PROGRAM_DIR) + "fennimoctl"; }

// What one fennimoctl run gave back. The status stays -1 unless RunCommand supplies one.
struct Result {
    int status = -1;
    std::string out;  // standard output and error together
};

// Each argument is passed to /bin/sh as a positional parameter and named as "$1", "$2" and so on,
// so names with spaces such as "Profile 1" and empty strings arrive unsplit and unquoted. exec
// makes the exit status fennimoctl's own, and 2>&1 puts error messages into the same captured
// text. For example, {"level","2"} builds `exec "$0" "$1" "$2" 2>&1`, and no arguments builds
// `exec "$0" 2>&1`.
Result Ctl(std::vector<std::string> args) {
    std::string command = "exec \"$0\"";
    for (std::size_t i = 0; i < args.size(); ++i) command += " \"$" + std::to_string(i + 1) + "\"";
    command += " 2>&1";
    std::vector<std::string> full{"/bin/sh", "-c", command, CtlProgram()};
    full.insert(full.end(), args.begin(), args.end());
    const hid_test::CommandResult r = RunCommand(full);
    return {r.status, r.output};
}

// A parse failure is only a non-fatal expectation that shows the raw text. The returned object is
// then empty, so the field checks that follow fail on their own rather than crash.
QJsonObject Json(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

// A snapshot of the virtual mouse's settings field, compared as text with earlier snapshots and
// with ExpectedSettingsHex.
std::string SettingsHex(const HidFixture& f) { return f.mouse().DumpField("settings"); }

// What the mouse must hold: the settings report of the file's active profile.
std::string ExpectedSettingsHex(const HidFixture& f) {
    // activeProfile is a zero-based index into profiles: after `activate 2` it is 1.
    const SettingsRecord s = f.Settings();
    return hid_test::Hex(protocol::BuildSettingsReport(s.profiles[static_cast<std::size_t>(s.activeProfile)]));
}

// hid with the virtual mouse, read back once.
struct Running {
    // The fixture is declared first, so it exists before the constructor body uses it.
    HidFixture f;
    Running() {
        // Without the virtual mouse the service is not started and ready stays false, so each test
        // fails at its ASSERT_TRUE(r.ready).
        if (!f.MouseReady()) return;
        f.StartHid();
        // ready needs both the device the fixture waits for and the service's window, found by
        // name through Winmsg. Commands sent before the window is there would report hid as not
        // running.
        ready = f.WaitDevice(1) &&
                WaitFor([] { return RunCommand({Winmsg(), "find", "Talvex_Fennimo_Hid"}).status == 0; });
    }
    bool ready = false;
};

// This test expects the default settings: profile 1 is active and current level 4 is 3000 dpi.
TEST(Fennimoctl, ReadCommandsPlainAndJson) {
    Running r;
    ASSERT_TRUE(r.ready);
    struct Case {
        std::vector<std::string> args;
        std::string plain;  // the whole output
    };
    // status and list are short, so their whole plain output is pinned exactly, spacing and final
    // newline included.
    const Case cases[] = {
        {{"status"}, "hid: running\nmouse: present\nactive profile: 1 Profile 1\nlevel: 4 (3000 dpi)\n"},
        {{"list"},
         "1  Profile 1 [active] [current]\n2  Profile 2\n3  Profile 3\n4  Profile 4\n5  Profile 5\n6  Profile 6\n"},
    };
    for (const Case& c : cases) {
        const Result plain = Ctl(c.args);
        EXPECT_EQ(plain.status, 0) << c.args[0];
        EXPECT_EQ(plain.out, c.plain);
    }

    // --json is accepted both before the command and after it, as in the list call below.
    const QJsonObject status = Json(Ctl({"--json", "status"}).out);
    EXPECT_EQ(status["hid"].toBool(false), true);
    EXPECT_EQ(status["mouse"].toBool(false), true);
    EXPECT_EQ(status["activeProfile"].toObject()["slot"].toInt(), 1);
    EXPECT_EQ(status["activeProfile"].toObject()["name"].toString(), "Profile 1");
    EXPECT_EQ(status["level"].toObject()["number"].toInt(), 4);
    EXPECT_EQ(status["level"].toObject()["dpi"].toInt(), 3000);

    // The array is in slot order, so index 0 is profile 1 and index 5 is profile 6.
    const QJsonArray list = Json(Ctl({"list", "--json"}).out)["profiles"].toArray();
    ASSERT_EQ(list.size(), 6);
    EXPECT_TRUE(list[0].toObject()["active"].toBool());
    EXPECT_TRUE(list[0].toObject()["current"].toBool());
    EXPECT_FALSE(list[5].toObject()["active"].toBool());
    EXPECT_EQ(list[5].toObject()["name"].toString(), "Profile 6");

    // show: the active profile by default, by number or by name alike.
    const Result show = Ctl({"show"});
    EXPECT_EQ(show.status, 0);
    // show is checked line by line as substrings, which leaves its other lines free. The "*" marks
    // the current level, level 4.
    for (const char* line : {"profile 1: Profile 1 [active] [current]\n", "  * 4  3000 dpi  #FFFF00\n",
                             "    1  600 dpi  #FF0000\n", "report rate: 500 Hz\n",
                             "lighting: on, effect 0 (Breathing), brightness 5, speed 3, colour #FF0000, colour cycle off\n",
                             "pointer: speed 5, precision off, wheel 3 lines, page scrolling off, double-click speed 4\n",
                             "  1  Left click\n", "  2  Right click\n"})
        EXPECT_NE(show.out.find(line), std::string::npos) << line << "\n" << show.out;
    // Both the slot number and the profile's name must choose the same profile that a bare show
    // uses.
    EXPECT_EQ(Ctl({"show", "1"}).out, show.out);
    EXPECT_EQ(Ctl({"show", "profile 1"}).out, show.out);

    // In JSON, levels and buttons are zero-based arrays, so levels[3] is level 4 and levels[6] is
    // level 7.
    const QJsonObject profile = Json(Ctl({"show", "--json", "2"}).out);
    EXPECT_EQ(profile["slot"].toInt(), 2);
    EXPECT_FALSE(profile["active"].toBool());
    const QJsonArray levels = profile["levels"].toArray();
    ASSERT_EQ(levels.size(), 7);
    EXPECT_EQ(levels[3].toObject()["dpi"].toInt(), 3000);
    EXPECT_EQ(levels[3].toObject()["colour"].toString(), "#FFFF00");
    EXPECT_TRUE(levels[3].toObject()["current"].toBool());
    EXPECT_EQ(levels[6].toObject()["dpi"].toInt(), 7000);
    EXPECT_EQ(profile["reportRate"].toInt(), 500);
    EXPECT_EQ(profile["lighting"].toObject()["brightness"].toInt(), 5);
    const QJsonArray buttons = profile["buttons"].toArray();
    ASSERT_EQ(buttons.size(), 8);
    EXPECT_EQ(buttons[0].toObject()["function"].toString(), "Left click");
    EXPECT_EQ(buttons[0].toObject()["code"].toInt(), 0xA0);
    EXPECT_EQ(buttons[0].toObject()["kind"].toString(), "function");
}

// The fixture's service is never started here, yet status still succeeds and reports the file's
// defaults.
TEST(Fennimoctl, StatusWithoutTheService) {
    HidFixture f;
    const Result plain = Ctl({"status"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "hid: not running\nmouse: unknown\nactive profile: 1 Profile 1\nlevel: 4 (3000 dpi)\n");
    const QJsonObject json = Json(Ctl({"status", "--json"}).out);
    EXPECT_FALSE(json["hid"].toBool(true));
    // With no service, the mouse's state is null in JSON and "unknown" in plain text, not false.
    EXPECT_TRUE(json["mouse"].isNull());
    // Reading creates nothing.
    EXPECT_FALSE(fs::exists(f.SettingsFile()));
}

// With the mouse unplugged, a change is still saved, but the command exits 1 and says the mouse
// did not take it.
TEST(Fennimoctl, WithoutTheMouseAChangeIsSavedAndSaysItDidNotReachIt) {
    HidFixture f({"--unplugged"});
    ASSERT_TRUE(f.MouseReady());
    f.StartHid();
    ASSERT_TRUE(f.WaitDevice(0));
    ASSERT_TRUE(WaitFor([] { return RunCommand({Winmsg(), "find", "Talvex_Fennimo_Hid"}).status == 0; }));
    EXPECT_NE(Ctl({"status"}).out.find("\nmouse: absent\n"), std::string::npos);
    EXPECT_FALSE(Json(Ctl({"status", "--json"}).out)["mouse"].toBool(true));
    const Result set = Ctl({"set", "1", "brightness", "1"});
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.out.find("saved, but the mouse did not take the settings"), std::string::npos) << set.out;
    EXPECT_EQ(f.Settings().profiles[0].brightness, 1);
}

// Each case gives the command-line value and how the file stores it. Levels store their index in
// off, 600, 1200, 2000, 3000, 4000, 5000, 7000, so 5000 becomes 6 and off becomes 0. The report
// rate 1000 is index 3 of 125, 250, 500, 1000. #102030 is stored as 0x302010, with the byte order
// reversed. Brightness 0 also switches lighting off and 2 switches it back on. `level 2` sets
// currentLevel to 1.
TEST(Fennimoctl, ChangesReachTheMouseAsTheFileHoldsThem) {
    Running r;
    ASSERT_TRUE(r.ready);
    HidFixture& f = r.f;
    struct Case {
        std::vector<std::string> args;
        std::function<bool(const ProfileRecord&)> stored;
    };
    const Case cases[] = {
        {{"set", "1", "level3", "5000"}, [](const ProfileRecord& p) { return p.levelValues[2] == 6; }},
        {{"set", "Profile 1", "level7", "off"}, [](const ProfileRecord& p) { return p.levelValues[6] == 0; }},
        {{"set", "1", "level2-colour", "#102030"}, [](const ProfileRecord& p) { return p.levelColors[1] == 0x302010; }},
        {{"set", "1", "report-rate", "1000"}, [](const ProfileRecord& p) { return p.pollingRate == 3; }},
        {{"set", "1", "effect", "6"}, [](const ProfileRecord& p) { return p.lightingEffect == 6; }},
        {{"set", "1", "colour", "#00FF80"},
         [](const ProfileRecord& p) {
             // A single colour option sets every lighting colour of the profile.
             return std::all_of(p.lightingColors.begin(), p.lightingColors.end(), [](int c) { return c == 0x80FF00; });
         }},
        {{"set", "1", "speed", "5"}, [](const ProfileRecord& p) { return p.lightingSpeed == 5; }},
        {{"set", "1", "brightness", "0"}, [](const ProfileRecord& p) { return p.brightness == 0 && p.lightingOn == 0; }},
        {{"set", "1", "brightness", "2"}, [](const ProfileRecord& p) { return p.brightness == 2 && p.lightingOn == 1; }},
        {{"level", "2"}, [](const ProfileRecord& p) { return p.currentLevel == 1; }},
    };
    // The cases run in order against the same mouse. Each must change the settings report, which
    // is why brightness goes to 0 and then to 2.
    for (const Case& c : cases) {
        const std::string before = SettingsHex(f);
        const Result result = Ctl(c.args);
        // For set cases the message names the key, args[2]. For {"level","2"}, 2 % 2 is 0, so it
        // names "level".
        EXPECT_EQ(result.status, 0) << c.args[2 % c.args.size()] << ": " << result.out;
        EXPECT_TRUE(c.stored(f.Settings().profiles[0])) << c.args[2 % c.args.size()];
        // The apply was answered before fennimoctl returned.
        EXPECT_EQ(SettingsHex(f), ExpectedSettingsHex(f)) << c.args[2 % c.args.size()];
        // The report has to change, so a case that stored the value without sending it would fail
        // here.
        EXPECT_NE(SettingsHex(f), before) << c.args[2 % c.args.size()];
    }

    // Another profile is saved without touching the mouse; activating it
    // puts it there and makes it the one Gaming shows.
    const std::string mouse = SettingsHex(f);
    // Profile 2 is not the active one, so only the file changes and the mouse keeps its report.
    ASSERT_EQ(Ctl({"set", "2", "level1", "7000"}).status, 0);
    EXPECT_EQ(f.Settings().profiles[1].levelValues[0], 7);
    EXPECT_EQ(SettingsHex(f), mouse);
    // Activating sets both the active and the current profile to index 1 and sends that profile's
    // report.
    const Result activated = Ctl({"activate", "2"});
    EXPECT_EQ(activated.status, 0) << activated.out;
    EXPECT_EQ(f.Settings().activeProfile, 1);
    EXPECT_EQ(f.Settings().currentProfile, 1);
    EXPECT_EQ(SettingsHex(f), ExpectedSettingsHex(f));
    EXPECT_NE(SettingsHex(f), mouse);
    EXPECT_EQ(Json(Ctl({"--json", "status"}).out)["activeProfile"].toObject()["slot"].toInt(), 2);
}

// Argument and range errors exit 2, and file errors exit 1. After every case the settings file,
// the mouse and taken.ini must be untouched.
TEST(Fennimoctl, BadInputIsRefusedAndChangesNothing) {
    Running r;
    ASSERT_TRUE(r.ready);
    HidFixture& f = r.f;
    const std::string folder = f.Root() + "/exchange";
    fs::create_directories(folder);
    // An ini file with an unrelated section, used to see import refuse a file without a profile.
    std::ofstream(folder + "/notes.ini") << "[Something]\nkey=1\n";
    // An existing file that export must not overwrite without --force.
    std::ofstream(folder + "/taken.ini") << "keep\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    // Messages are matched as substrings, so only the part that names the range or the rejected
    // value is pinned.
    const Case cases[] = {
        {{"level", "9"}, 2, "level must be 1..7, got \"9\""},
        {{"level", "0"}, 2, "level must be 1..7, got \"0\""},
        {{"level", "-1"}, 2, "level must be 1..7"},
        {{"set", "1", "brightness", "9"}, 2, "brightness must be 0..5, got \"9\""},
        {{"set", "1", "speed", "0"}, 2, "speed must be 1..5, got \"0\""},
        {{"set", "1", "effect", "7"}, 2, "effect must be 0..6"},
        {{"set", "1", "level3", "800"}, 2, "level3 must be one of off, 600, 1200, 2000, 3000, 4000, 5000, 7000, got \"800\""},
        {{"set", "1", "report-rate", "2000"}, 2, "report-rate must be one of 125, 250, 500, 1000"},
        {{"set", "1", "colour", "red"}, 2, "colour must be a colour #RRGGBB, got \"red\""},
        {{"set", "1", "level8", "600"}, 2, "unknown key \"level8\""},
        {{"set", "7", "brightness", "1"}, 2, "profile must be 1..6 or a profile's name, got \"7\""},
        {{"set", "Nobody", "brightness", "1"}, 2, "no profile is named \"Nobody\""},
        {{"activate", "0"}, 2, "profile must be 1..6"},
        {{"activate"}, 2, "usage: fennimoctl activate PROFILE"},
        {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
        {{"--bogus", "list"}, 2, "unknown option \"--bogus\""},
        {{}, 2, "no command given"},
        {{"import", folder + "/missing.ini", "2"}, 1, "cannot read"},
        {{"import", folder + "/notes.ini", "2"}, 1, "holds no profile configuration"},
        {{"export", "1", folder + "/taken.ini"}, 1, "exists; use --force"},
    };
    const std::string file = ReadFile(f.SettingsFile());
    const std::string mouse = SettingsHex(f);
    for (const Case& c : cases) {
        const Result result = Ctl(c.args);
        // The empty argument list has no command name to print, so "(none)" labels it.
        const std::string name = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(result.status, c.status) << name << ": " << result.out;
        EXPECT_NE(result.out.find(c.says), std::string::npos) << name << ": " << result.out;
        EXPECT_EQ(ReadFile(f.SettingsFile()), file) << name;
        EXPECT_EQ(ReadFile(folder + "/taken.ini"), "keep\n");
    }
    EXPECT_EQ(SettingsHex(f), mouse);
}

// These changes exit 4, leave the file as it was, and do not start the service.
TEST(Fennimoctl, ChangesForTheMouseNeedTheService) {
    // The service reads the mouse back into the active profile when it
    // starts, so a change made while it is away would be lost.
    HidFixture f;
    // The file is written first, so "unchanged" compares real content.
    const SettingsRecord defaults = DefaultSettingsRecord();
    ASSERT_TRUE(WriteSettings(defaults, f.SettingsFile()));
    const std::string file = ReadFile(f.SettingsFile());
    // Each of these touches the profile in the mouse: the active profile 1, its level, or which
    // profile is active.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"set", "1", "brightness", "1"}, {"level", "3"}, {"activate", "2"}}) {
        const Result result = Ctl(args);
        EXPECT_EQ(result.status, 4) << args[0] << ": " << result.out;
        EXPECT_NE(result.out.find("hid is not running"), std::string::npos) << result.out;
        EXPECT_EQ(ReadFile(f.SettingsFile()), file) << args[0];
    }
    // A profile that is not in the mouse is only saved.
    const Result other = Ctl({"set", "3", "brightness", "1"});
    // Profile 3 is not in the mouse, so saving it needs no service and exits 0.
    EXPECT_EQ(other.status, 0) << other.out;
    EXPECT_EQ(f.Settings().profiles[2].brightness, 1);
}

// A running Gaming window is asked whether it holds unapplied edits. The test expects "1\n" when
// it has none and "2\n" after an edit.
TEST(Fennimoctl, UnappliedEditsInGamingAreNotOverwritten) {
    Running r;
    ASSERT_TRUE(r.ready);
    HidFixture& f = r.f;
    // The real window, off screen, beside the running service.
    Process gaming({std::string(FENNIMO_PROGRAM_DIR) + "Gaming"});
    // Gaming can take long to show its window, hence the 60 second wait.
    ASSERT_TRUE(WaitFor([] { return RunCommand({Winmsg(), "find", "Talvex Fennimo"}).status == 0; }, 60s));
    const auto edits = [] {
        return RunCommand({Winmsg(), "send", "Talvex Fennimo", std::to_string(messages::kQueryUnappliedEdits)}).output;
    };
    // The window may answer before it has loaded, so the test waits until it reports no unapplied
    // edits.
    ASSERT_TRUE(WaitFor([&] { return edits() == "1\n"; }, 30s));

    // Nothing unapplied: the change goes through.
    ASSERT_EQ(Ctl({"set", "1", "brightness", "2"}).status, 0);
    EXPECT_EQ(f.Settings().profiles[0].brightness, 2);

    // The user moves the brightness slider in the window (not applied).
    ASSERT_EQ(RunCommand({Winmsg(), "send", "Talvex Fennimo", "1094", "4", "10003"}).status, 0);
    // The edit has been sent but not applied, so the window now reports unapplied edits.
    EXPECT_EQ(edits(), "2\n");
    const std::string file = ReadFile(f.SettingsFile());
    const std::string mouse = SettingsHex(f);
    // Refusals exit 3 and leave the file and mouse unchanged. Level changes are refused too.
    const Result refused = Ctl({"set", "1", "speed", "2"});
    EXPECT_EQ(refused.status, 3) << refused.out;
    EXPECT_NE(refused.out.find("Gaming has unapplied edits"), std::string::npos) << refused.out;
    EXPECT_EQ(ReadFile(f.SettingsFile()), file);
    EXPECT_EQ(SettingsHex(f), mouse);
    EXPECT_EQ(Ctl({"level", "5"}).status, 3);
    EXPECT_EQ(ReadFile(f.SettingsFile()), file);

    // --force replaces them, and the window shows the file again.
    const Result forced = Ctl({"--force", "set", "1", "speed", "2"});
    // --force applies the change and drops the window's edit, so brightness stays at 2 in the
    // file.
    EXPECT_EQ(forced.status, 0) << forced.out;
    EXPECT_EQ(f.Settings().profiles[0].lightingSpeed, 2);
    EXPECT_EQ(f.Settings().profiles[0].brightness, 2);
    EXPECT_EQ(SettingsHex(f), ExpectedSettingsHex(f));
    EXPECT_TRUE(WaitFor([&] { return edits() == "1\n"; }));
    // Stop is only reached when no ASSERT above failed.
    gaming.Stop();
}

// A fixture file is imported twice, exported back, and then exported over an existing file.
TEST(Fennimoctl, ExportAndImportUseTheConfigurationFiles) {
    Running r;
    ASSERT_TRUE(r.ready);
    HidFixture& f = r.f;
    const std::string folder = f.Root() + "/exchange";
    fs::create_directories(folder);

    // A configuration file as Gaming exports it.
    const std::string gamingFile = std::string(FENNIMO_SOURCE_DIR) + "/tests/fennimoctl/fixtures/Game.ini";
    // The fixture is parsed with the same reader the program uses, which gives the expected
    // profile.
    ProfileRecord fromGaming = DefaultProfileRecord();
    ReadProfile(gamingFile, 0, true, fromGaming);
    // This guards the test against a changed fixture: its level 1 must be the 7000 dpi index.
    ASSERT_EQ(fromGaming.levelValues[0], 7);  // the fixture is what the test thinks it is

    // Slot 3 is index 2. The stored profile must equal the file's settings under the name "Game".
    const Result imported = Ctl({"import", gamingFile, "3"});
    ASSERT_EQ(imported.status, 0) << imported.out;
    EXPECT_EQ(imported.out, "imported " + gamingFile + " as profile 3 \"Game\"\n");
    ProfileRecord expected = fromGaming;
    store::SetText(expected.name, u"Game");
    EXPECT_EQ(f.Settings().profiles[2], expected);
    // A second import of the same file gets a name of its own.
    ASSERT_EQ(Ctl({"import", gamingFile, "4"}).status, 0);
    // A name already taken gets "(1)" appended, and the new name can be used with show.
    EXPECT_EQ(store::TextUtf8(f.Settings().profiles[3].name), "Game(1)");
    EXPECT_EQ(Ctl({"show", "Game(1)"}).status, 0);

    // Exported again, it is the same file.
    ASSERT_EQ(Ctl({"export", "Game", folder + "/Game.ini"}).status, 0);
    // Exporting the imported profile by name reproduces the fixture byte for byte.
    EXPECT_EQ(ReadFile(folder + "/Game.ini"), ReadFile(gamingFile));

    // --force writes into an existing file.
    ASSERT_EQ(Ctl({"set", "3", "speed", "1"}).status, 0);
    // The file exists from the export above, so without --force the command exits 1.
    EXPECT_EQ(Ctl({"export", "3", folder + "/Game.ini"}).status, 1);
    ASSERT_EQ(Ctl({"--force", "export", "3", folder + "/Game.ini"}).status, 0);
    ProfileRecord reread = DefaultProfileRecord();
    ReadProfile(folder + "/Game.ini", 0, true, reread);
    EXPECT_EQ(reread, f.Settings().profiles[2]);
}

// Naming profiles on the command line, without the programs.
TEST(FennimoctlNames, ProfilesByNumberOrName) {
    // Only four profiles count, so "5" is out of range even though a fifth record exists.
    SettingsRecord s = DefaultSettingsRecord();
    s.profileCount = 4;
    store::SetText(s.profiles[1].name, u"Game");
    store::SetText(s.profiles[2].name, u"GAME");
    store::SetText(s.profiles[3].name, u"Work");
    struct Case {
        const char* text;
        int slot;
    };
    // An exact spelling picks "Game" over "GAME". "work" finds "Work", the only name it matches
    // apart from case, but "game", which matches two names only by case, is refused. Default names
    // such as "Profile 1" work, and "0" and "" fail.
    const Case cases[] = {{"2", 1},  {"4", 3},      {"Game", 1}, {"GAME", 2}, {"work", 3},
                          {"game", -1}, {"Profile 1", 0}, {"5", -1}, {"0", -1}, {"", -1}};
    for (const Case& c : cases) {
        // The expected slots are zero-based. A choice either has a slot of 0 or more and no error,
        // or a slot of -1 and an error.
        const ctl::ProfileChoice choice = ctl::ChooseProfile(s, c.text, nullptr);
        EXPECT_EQ(choice.slot, c.slot) << c.text;
        EXPECT_EQ(choice.error.empty(), c.slot >= 0) << c.text;
    }
}

}  // namespace
